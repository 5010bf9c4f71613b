// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "silc/core/Hmac.h"
#include "silc/core/tests/TestHex.h"
#include "silc/wire/PacketReader.h"
#include "silc/wire/PacketSender.h"

namespace silc::wire {
namespace {

using test::Hex;

const Bytes kServerRaw = Hex("7f000001 c202 00ff");
const Bytes kClientRaw = Hex("7f000001 df 8da843ff65205a61374b09");
const Bytes kChannelRaw = Hex("7f000001 c202 1234");
const Id kServer = *Id::Make(IdType::Server, kServerRaw);
const Id kClient = *Id::Make(IdType::Client, kClientRaw);
const Id kChannel = *Id::Make(IdType::Channel, kChannelRaw);

DirectionKeys Keys(std::string cipher, std::string hmac = "hmac-sha256-96") {
  return {cipher, Bytes(32, 0x11), Hex("6F263420234C7764 0011223344556677"), Hex("FA136254"), hmac, Bytes(32, 0x22)};
}

Bytes Encode(PacketSender& sender, const OutgoingPacket& packet) {
  Result<Bytes> wire = sender.Encode(packet);
  EXPECT_TRUE(wire) << wire.ErrorText();
  return wire ? *wire : Bytes{};
}

// Raw AES over a region, outside the classes under test: CBC from an IV, or CTR from a counter block.
Bytes Aes(const EVP_CIPHER* cipher, ByteView key, ByteView iv, ByteView data, bool encrypt) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  Bytes out(data.size() + 16);
  int n = 0;
  EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_CipherUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
  EVP_CIPHER_CTX_free(ctx);
  out.resize(data.size());
  return out;
}

Bytes Slice(ByteView v, std::size_t from, std::size_t n) { return Bytes(v.begin() + from, v.begin() + from + n); }

TEST(PacketSender, PlainHeadersMatchTheCapturedHandshake) {
  PacketSender sender;
  // Client's first KEY_EXCHANGE: no IDs, 325 bytes of data, 17 bytes of padding.
  const Bytes start(325, 0xC5);
  Bytes wire = Encode(sender, {PacketType::KeyExchange, 0, {}, {}, start});
  ASSERT_EQ(wire.size(), 0x14Fu + 17);
  EXPECT_EQ(Slice(wire, 0, 10), Hex("014F 00 0D 11 00 00 00 00 00"));
  EXPECT_EQ(Slice(wire, 27, 325), start);
  // Server's reply: server ID as source, 116 bytes of data, 10 bytes of padding.
  wire = Encode(sender, {PacketType::KeyExchange, 0, kServer, {}, Bytes(116, 1)});
  ASSERT_EQ(wire.size(), 0x86u + 10);
  EXPECT_EQ(Slice(wire, 0, 18), Hex("0086 00 0D 0A 00 08 00 01 7F000001C20200FF 00"));
  EXPECT_EQ(sender.Sequence(), 0u) << "packets without keys use no sequence number";
}

TEST(PacketSender, CtrPacketIsEncryptedWithTheSessionCounterAndMacedWithTheSequenceNumber) {
  PacketSender sender;
  ASSERT_TRUE(sender.SetKeys(Keys("aes-256-ctr")));
  // CONNECTION_AUTH_REQUEST to the server: no padding in CTR.
  const Bytes plain = Hex("0016 00 10 00 00 00 08 00 01 7F000001C20200FF | 0001 0000");
  for (std::uint32_t psn = 0; psn < 2; ++psn) {
    const Bytes wire = Encode(sender, {PacketType::ConnectionAuthRequest, 0, {}, kServer, Hex("0001 0000")});
    ASSERT_EQ(wire.size(), 22u + 12);
    const Bytes counter = Hex(psn == 0 ? "FA136254 6F263420234C7765 00000001" : "FA136254 6F263420234C7766 00000001");
    EXPECT_EQ(Aes(EVP_aes_256_ctr(), Bytes(32, 0x11), counter, ByteView(wire).first(22), true), plain);
    const Bytes seq = Hex(psn == 0 ? "00000000" : "00000001");
    EXPECT_EQ(Slice(wire, 22, 12), Hmac::Create("hmac-sha256-96", Bytes(32, 0x22))->Compute({seq, ByteView(wire).first(22)}));
  }
  EXPECT_EQ(sender.Sequence(), 2u);
}

TEST(PacketSender, PaddingFollowsModeAndPacketKind) {
  struct Case {
    const char* what;
    const char* cipher;  // "" for no keys
    PacketType type;
    std::uint8_t flags;
    Id src, dst;
    std::size_t dataLength;
    std::size_t pad;
  } cases[] = {
      {"CBC: 8 when 16 - len%16 is 8", "aes-256-cbc", PacketType::Command, 0, kClient, kServer, 6, 8},
      {"CBC: 7 grows by a block", "aes-256-cbc", PacketType::Command, 0, kClient, kServer, 7, 23},
      {"CBC: aligned gets a block", "aes-256-cbc", PacketType::Command, 0, kClient, kServer, 14, 16},
      {"no keys pads as CBC", "", PacketType::KeyExchange, 0, {}, {}, 6, 16},
      {"CTR: none", "aes-256-ctr", PacketType::Command, 0, kClient, kServer, 5, 0},
      {"CTR: up to 16 bytes", "aes-256-ctr", PacketType::ConnectionAuthRequest, 0, {}, {}, 4, 2},
      {"CTR: long pad", "aes-256-ctr", PacketType::ConnectionAuth, PacketFlag::LongPad, kClient, kServer, 9, 128 - 11},
      {"CBC: long pad", "aes-256-cbc", PacketType::ConnectionAuth, PacketFlag::LongPad, kClient, kServer, 14, 128},
      {"CBC special: header only", "aes-256-cbc", PacketType::ChannelMessage, 0, kClient, kChannel, 100, 14},
      {"CBC private-key message", "aes-256-cbc", PacketType::PrivateMessage, PacketFlag::PrivateMessageKey, kClient,
       kClient, 100, 22},
      {"CTR special: none", "aes-256-ctr", PacketType::ChannelMessage, 0, kClient, kChannel, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PacketSender sender;
    if (*c.cipher) {
      ASSERT_TRUE(sender.SetKeys(Keys(c.cipher)));
    }
    const std::size_t trueLength = 10 + c.src.Length() + c.dst.Length() + c.dataLength;
    const Bytes wire = Encode(sender, {c.type, c.flags, c.src, c.dst, Bytes(c.dataLength, 7)});
    EXPECT_EQ(wire.size(), trueLength + c.pad + (*c.cipher ? 12 : 0));
    if (!*c.cipher) {
      EXPECT_EQ(wire[4], c.pad);
    }
  }
}

TEST(PacketSender, CbcChainsFromTheLastEncryptedBlockAndLeavesSpecialDataAlone) {
  PacketSender sender;
  const DirectionKeys keys = Keys("aes-256-cbc", "hmac-sha1-96");
  ASSERT_TRUE(sender.SetKeys(keys));
  const Bytes message(100, 0xEE);
  const Bytes first = Encode(sender, {PacketType::ChannelMessage, 0, kClient, kChannel, message});
  // 10 + 16 + 8 = 34 header bytes, 14 padding: 48 encrypted bytes, then the message as it was given.
  ASSERT_EQ(first.size(), 48u + 100 + 12);
  EXPECT_EQ(Slice(first, 48, 100), message);
  const Bytes header = Aes(EVP_aes_256_cbc(), keys.key, ByteView(keys.iv).first(16), ByteView(first).first(48), false);
  EXPECT_EQ(Slice(header, 0, 9), Hex("0086 00 07 0e 00 10 08 02"));
  // The next packet's IV is the last block of the header region, not the last 16 bytes on the wire.
  const Bytes second = Encode(sender, {PacketType::Command, 0, kClient, kServer, Hex("0006 01 00 0001")});
  const Bytes next = Aes(EVP_aes_256_cbc(), keys.key, Slice(first, 32, 16), ByteView(second).first(16), false);
  EXPECT_EQ(Slice(next, 0, 4), Hex("0028 00 0b"));
}

TEST(PacketSender, RefusesDataThatDoesNotFitOnePacket) {
  PacketSender sender;
  ASSERT_TRUE(sender.SetKeys(Keys("aes-256-ctr")));
  const std::size_t most = MaxPacketData(kClient, kServer);
  EXPECT_EQ(most, 65535u - 10 - 16 - 8);
  Bytes out;
  EXPECT_TRUE(sender.Encode({PacketType::Command, 0, kClient, kServer, Bytes(most, 1)}, out));
  const std::size_t before = out.size();
  EXPECT_FALSE(sender.Encode({PacketType::Command, 0, kClient, kServer, Bytes(most + 1, 1)}, out));
  EXPECT_EQ(out.size(), before) << "nothing appended on failure";
  EXPECT_EQ(sender.Sequence(), 1u);
}

// A queue that takes thousands of packets in a row must not be copied once per packet.
TEST(PacketSender, AQueueOfManyPacketsIsReallocatedOnlyAFewTimes) {
  PacketSender sender;
  ASSERT_TRUE(sender.SetKeys(Keys("aes-256-ctr")));
  Bytes queue;
  int reallocations = 0;
  for (int i = 0; i < 10000; ++i) {
    const std::size_t capacity = queue.capacity();
    ASSERT_TRUE(sender.Encode({PacketType::ChannelMessage, 0, kClient, kChannel, Bytes(200, 1)}, queue));
    if (queue.capacity() != capacity) ++reallocations;
  }
  EXPECT_LE(reallocations, 32);
}

}  // namespace
}  // namespace silc::wire
