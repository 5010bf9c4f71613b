// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/ChannelMessage.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "silc/core/Hash.h"
#include "silc/core/tests/TestHex.h"
#include "silc/wire/Packet.h"

namespace silc::wire {
namespace {

using test::Concat;
using test::Hex;

const ClientId kSender = *ClientId::FromRaw(Hex("7f000001 df 8da843ff65205a61374b09"));
const ChannelId kChannel = *ChannelId::FromRaw(Hex("7f000001 c202 1234"));
const Bytes kKey(32, 0x42);
const Bytes kIv = Hex("000102030405060708090a0b0c0d0e0f");

Bytes Aes(const EVP_CIPHER* cipher, ByteView iv, ByteView data, bool encrypt) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  Bytes out(data.size() + 16);
  int n = 0;
  EVP_CipherInit_ex(ctx, cipher, nullptr, kKey.data(), iv.data(), encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_CipherUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
  EVP_CIPHER_CTX_free(ctx);
  out.resize(data.size());
  return out;
}

// The channel HMAC: hmac-sha1-96 keyed with SHA-1 of the raw channel key.
Bytes ChannelMac(std::initializer_list<ByteView> parts) {
  return Hmac::Create("hmac-sha1-96", Hash::ByName("sha1")->Digest(kKey))->Compute(parts);
}

ChannelKey MakeKey(std::string_view cipher = "aes-256-cbc") {
  Result<ChannelKey> key = ChannelKey::Create(cipher, kKey, "hmac-sha1-96");
  EXPECT_TRUE(key) << key.ErrorText();
  return std::move(*key);
}

// A message payload put together by hand: ciphertext | extra (signed payload) | IV | MAC, with or without IDs.
Bytes HandMade(ByteView plain, ByteView extra = {}, bool withIds = true, const EVP_CIPHER* cipher = EVP_aes_256_cbc(),
               ByteView counter = kIv) {
  const Bytes ct = Aes(cipher, counter, plain, true);
  const Bytes body = Concat({ct, extra, kIv});
  const Bytes mac = withIds ? ChannelMac({body, kSender.Raw(), kChannel.Raw()}) : ChannelMac({body});
  return Concat({body, mac});
}

// "hello" with flags 0x0080: 6 + 5 bytes of fields, then 5 bytes of padding.
const Bytes kHelloPlain = Hex("0080 0005 68656c6c6f 0005 aabbccddee");

TEST(ChannelMessage, PaddingIsTheFixedFormula) {
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 10}, {5, 5}, {9, 1}, {10, 16}, {26, 16}, {1000, 2}};
  for (auto [length, pad] : cases) EXPECT_EQ(ChannelMessagePadding(length), pad) << length;
}

TEST(ChannelMessage, DecryptsHandMadeMessagesWithAndWithoutIds) {
  ChannelKey key = MakeKey();
  for (bool withIds : {true, false}) {
    SCOPED_TRACE(withIds ? "MAC with IDs" : "older MAC without IDs");
    Result<ChannelMessage> message = key.Decrypt(HandMade(kHelloPlain, {}, withIds), kSender, kChannel);
    ASSERT_TRUE(message) << message.ErrorText();
    EXPECT_EQ(message->flags, MessageFlag::Data);
    EXPECT_EQ(AsText(message->data), "hello");
    EXPECT_FALSE(message->signature);
  }
}

TEST(ChannelMessage, CtrUsesTheIvAsCounterBlockIncrementedFirst) {
  ChannelKey key = MakeKey("aes-256-ctr");
  const Bytes counter = Hex("000102030405060708090a0b0c0d0e10");  // IV + 1
  Result<ChannelMessage> message =
      key.Decrypt(HandMade(kHelloPlain, {}, true, EVP_aes_256_ctr(), counter), kSender, kChannel);
  ASSERT_TRUE(message) << message.ErrorText();
  EXPECT_EQ(AsText(message->data), "hello");
}

TEST(ChannelMessage, EncryptProducesTheDocumentedLayout) {
  ChannelKey key = MakeKey();
  const std::string text(37, 'x');  // 6 + 37 = 43: 5 bytes of padding, 48 encrypted bytes
  Result<Bytes> payload = key.Encrypt(MessageFlag::Utf8, AsBytes(text), kSender, kChannel);
  ASSERT_TRUE(payload) << payload.ErrorText();
  ASSERT_EQ(payload->size(), 48u + 16 + 12);
  const ByteView wire = *payload;
  const ByteView iv = wire.subspan(48, 16);
  const Bytes plain = Aes(EVP_aes_256_cbc(), iv, wire.first(48), false);
  EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 4), Hex("0100 0025"));
  EXPECT_EQ(AsText(ByteView(plain).subspan(4, 37)), text);
  EXPECT_EQ(Bytes(plain.begin() + 41, plain.begin() + 43), Hex("0005"));
  EXPECT_EQ(Bytes(wire.begin() + 64, wire.end()), ChannelMac({wire.first(64), kSender.Raw(), kChannel.Raw()}));

  // Every message has a fresh IV.
  Result<Bytes> again = key.Encrypt(MessageFlag::Utf8, AsBytes(text), kSender, kChannel);
  EXPECT_NE(Bytes(again->begin() + 48, again->begin() + 64), Bytes(iv.begin(), iv.end()));
}

TEST(ChannelMessage, RoundTripsAcrossSizesAndCiphers) {
  for (std::string_view cipher : {"aes-256-cbc", "aes-256-ctr", "aes-128-cbc"}) {
    Result<ChannelKey> key = ChannelKey::Create(cipher, Bytes(*Cipher::KeyLength(cipher), 7), "hmac-sha256-96");
    ASSERT_TRUE(key) << key.ErrorText();
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{10}, std::size_t{11}, std::size_t{4096},
                             key->MaxData(kSender, kChannel)}) {
      SCOPED_TRACE(std::string(cipher) + " " + std::to_string(size));
      Bytes data(size);
      for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i);
      Result<Bytes> payload = key->Encrypt(MessageFlag::Data, data, kSender, kChannel);
      ASSERT_TRUE(payload) << payload.ErrorText();
      EXPECT_LE(payload->size(), MaxPacketData(kSender.AsId(), kChannel.AsId()));
      Result<ChannelMessage> message = key->Decrypt(*payload, kSender, kChannel);
      ASSERT_TRUE(message) << message.ErrorText();
      EXPECT_EQ(message->flags, MessageFlag::Data);
      EXPECT_EQ(message->data, data);
    }
    EXPECT_FALSE(key->Encrypt(0, Bytes(key->MaxData(kSender, kChannel) + 1), kSender, kChannel))
        << "too long for one packet: refused, not cut";
  }
}

TEST(ChannelMessage, SignedMessagesCarryTheSignedPayloadInTheClear) {
  ChannelKey key = MakeKey();
  const Bytes publicKey = Hex("0000000a 0003 727361 0001 55");
  Bytes signedBytes;
  MessageSigner signer{1, publicKey, [&](ByteView toSign) -> Result<Bytes> {
                         signedBytes.assign(toSign.begin(), toSign.end());
                         return Hex("5157");
                       }};
  Result<Bytes> payload = key.Encrypt(MessageFlag::Utf8, AsBytes("hello"), kSender, kChannel, &signer);
  ASSERT_TRUE(payload) << payload.ErrorText();
  const ByteView wire = *payload;
  // 16 encrypted bytes, then the signed payload, IV and MAC.
  const Bytes signedPayload = Concat({Hex("000c 0001"), publicKey, Hex("0002 5157")});
  ASSERT_EQ(wire.size(), 16 + signedPayload.size() + 16 + 12);
  EXPECT_EQ(Bytes(wire.begin() + 16, wire.begin() + 16 + static_cast<std::ptrdiff_t>(signedPayload.size())),
            signedPayload);
  const Bytes plain = Aes(EVP_aes_256_cbc(), wire.subspan(16 + signedPayload.size(), 16), wire.first(16), false);
  EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 4), Hex("0120 0005")) << "Signed flag set";
  EXPECT_EQ(signedBytes, Concat({plain, Hex("000c 0001"), publicKey})) << "signature covers plaintext and key";

  Result<ChannelMessage> message = key.Decrypt(wire, kSender, kChannel);
  ASSERT_TRUE(message) << message->data.size();
  ASSERT_TRUE(message->signature);
  EXPECT_EQ(message->signature->publicKeyType, 1);
  EXPECT_EQ(message->signature->publicKey, publicKey);
  EXPECT_EQ(message->signature->signature, Hex("5157"));
  EXPECT_EQ(message->signature->signedData, signedBytes);
  EXPECT_EQ(AsText(message->data), "hello");

  MessageSigner huge{1, publicKey, [](ByteView) -> Result<Bytes> { return Bytes(65000, 1); }};
  EXPECT_FALSE(key.Encrypt(0, Bytes(1000), kSender, kChannel, &huge)) << "signature pushes it past one packet";
}

TEST(ChannelMessage, RejectsForgedAndMalformedMessages) {
  ChannelKey key = MakeKey();
  Result<ChannelKey> other = ChannelKey::Create("aes-256-cbc", Bytes(32, 0x43), "hmac-sha1-96");
  Bytes tampered = HandMade(kHelloPlain);
  tampered[3] ^= 1;
  const ClientId stranger = *ClientId::FromRaw(Bytes(16, 9));
  struct Case {
    const char* what;
    Bytes payload;
    ClientId sender;
    const char* why;
  } cases[] = {
      {"too short for block, IV and MAC", Bytes(16 + 16 + 11), kSender, "too short"},
      {"changed ciphertext", tampered, kSender, "MAC"},
      {"other sender", HandMade(kHelloPlain), stranger, "MAC"},
      {"length beyond the payload", HandMade(Hex("0000 0064 00000000000000000000000000000000")), kSender, "length"},
      {"bytes after the padding", HandMade(Concat({kHelloPlain, Bytes(16)})), kSender, "length"},
      {"signed flag without signed payload", HandMade(Hex("0020 0005 68656c6c6f 0005 aabbccddee")), kSender, "signed payload"},
      {"signed payload shorter than it says",
       HandMade(Hex("0020 0005 68656c6c6f 0005 aabbccddee"), Hex("0005 0001 aa 0000")), kSender, "signed payload"},
  };
  for (const Case& c : cases) {
    Result<ChannelMessage> message = key.Decrypt(c.payload, c.sender, kChannel);
    ASSERT_FALSE(message) << c.what;
    EXPECT_NE(message.ErrorText().find(c.why), std::string::npos) << c.what << ": " << message.ErrorText();
  }
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->Decrypt(HandMade(kHelloPlain), kSender, kChannel)) << "other key";
}

TEST(ChannelMessage, KeyNeedsKnownAlgorithmsAndTheRightLength) {
  EXPECT_FALSE(ChannelKey::Create("aes-256-cbc", kKey, "hmac-md5-96"));
  EXPECT_FALSE(ChannelKey::Create("twofish-256-cbc", kKey, "hmac-sha1-96"));
  EXPECT_FALSE(ChannelKey::Create("aes-256-cbc", Bytes(16, 1), "hmac-sha1-96"));
  ChannelKey key = MakeKey();
  EXPECT_EQ(key.CipherName(), "aes-256-cbc");
  EXPECT_EQ(key.HmacName(), "hmac-sha1-96");
}

}  // namespace
}  // namespace silc::wire
