// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/ChannelMessage.h"

#include <cstring>

#include "silc/core/Hash.h"
#include "silc/core/Random.h"
#include "silc/wire/Packet.h"

namespace silc::wire {
namespace {

constexpr std::size_t kIvLength = Cipher::kBlockSize;

std::uint16_t U16At(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

Result<Bytes> SignMessage(ByteView plaintext, const MessageSigner& signer) {
  Bytes toSign(plaintext.begin(), plaintext.end());
  ByteWriter(toSign)
      .U16(static_cast<std::uint16_t>(signer.publicKey.size()))
      .U16(signer.publicKeyType)
      .Raw(signer.publicKey);
  Result<Bytes> signature = signer.sign(toSign);
  if (!signature) return signature.TakeError();
  if (signature->size() > 0xFFFF) return Error{"the signature is too long"};
  return signature;
}

void WriteSignedPayload(ByteWriter& writer, const MessageSigner& signer, ByteView signature) {
  writer.U16(static_cast<std::uint16_t>(signer.publicKey.size()))
      .U16(signer.publicKeyType)
      .Raw(signer.publicKey)
      .Len16(signature);
}

Result<ChannelKey> ChannelKey::Create(std::string_view cipherName, ByteView key, std::string_view hmacName) {
  std::optional<std::string_view> hashName = Hmac::HashName(hmacName);
  if (!hashName) return Error{"unsupported channel HMAC \"" + std::string(hmacName) + "\""};
  Result<Cipher> encrypt = Cipher::ForMessages(cipherName, key, CipherDirection::Encrypt);
  if (!encrypt) return encrypt.TakeError();
  Result<Cipher> decrypt = Cipher::ForMessages(cipherName, key, CipherDirection::Decrypt);
  if (!decrypt) return decrypt.TakeError();
  const Bytes hmacKey = Hash::ByName(*hashName)->Digest(key);
  Result<Hmac> hmac = Hmac::Create(hmacName, hmacKey);
  if (!hmac) return hmac.TakeError();
  return ChannelKey(std::move(*encrypt), std::move(*decrypt), std::move(*hmac));
}

std::size_t ChannelKey::MaxData(const ClientId& sender, const ChannelId& channel,
                                std::size_t signedPayloadLength) const {
  const std::size_t room = MaxPacketData(sender.AsId(), channel.AsId());
  const std::size_t overhead = signedPayloadLength + kIvLength + hmac_.Length();
  if (room < overhead + 16) return 0;
  // The encrypted part is whole 16-byte blocks holding 6 bytes of fields and at least one byte of padding.
  return (room - overhead) / 16 * 16 - 7;
}

Result<Bytes> ChannelKey::Encrypt(std::uint16_t flags, ByteView data, const ClientId& sender,
                                  const ChannelId& channel, const MessageSigner* signer) {
  const std::size_t pad = ChannelMessagePadding(data.size());
  const std::size_t encrypted = 6 + data.size() + pad;
  if (signer) flags |= MessageFlag::Signed;
  if (data.size() > MaxData(sender, channel, signer ? 6 + signer->publicKey.size() : 0))
    return Error{"channel message of " + std::to_string(data.size()) + " bytes does not fit one packet"};

  std::uint8_t random[16 + kIvLength];
  RandomFill(std::span(random, pad + kIvLength));
  const ByteView iv(random + pad, kIvLength);

  Bytes out;
  out.reserve(encrypted + (signer ? 6 + signer->publicKey.size() + 512 : 0) + kIvLength + hmac_.Length());
  ByteWriter writer(out);
  writer.U16(flags).Len16(data).U16(static_cast<std::uint16_t>(pad)).Raw(ByteView(random, pad));

  Bytes signature;
  if (signer) {
    Result<Bytes> signedBytes = SignMessage(out, *signer);
    if (!signedBytes) return Error{"cannot sign channel message: " + signedBytes.ErrorText()};
    signature = std::move(*signedBytes);
  }

  encrypt_.BeginMessage(iv);
  if (!encrypt_.Apply(std::span(out.data(), encrypted))) return Error{"channel message encryption failed"};
  if (signer) WriteSignedPayload(writer, *signer, signature);
  writer.Raw(iv);
  const std::size_t macAt = out.size();
  if (macAt + hmac_.Length() > MaxPacketData(sender.AsId(), channel.AsId()))
    return Error{"signed channel message does not fit one packet"};
  out.resize(macAt + hmac_.Length());
  hmac_.Compute({ByteView(out.data(), macAt), sender.Raw(), channel.Raw()}, out.data() + macAt);
  return out;
}

Result<ChannelMessage> ChannelKey::Decrypt(ByteView payload, const ClientId& sender, const ChannelId& channel) {
  const std::size_t macLength = hmac_.Length();
  if (payload.size() < 16 + kIvLength + macLength) return Error{"channel message too short"};
  const ByteView body = payload.first(payload.size() - macLength);
  const ByteView mac = payload.last(macLength);
  if (!hmac_.Verify({body, sender.Raw(), channel.Raw()}, mac) && !hmac_.Verify({body}, mac))
    return Error{"channel message MAC does not match this key"};

  const ByteView iv = body.last(kIvLength);
  const ByteView region = body.first(body.size() - kIvLength);
  std::uint8_t first[16];
  decrypt_.BeginMessage(iv);
  if (!decrypt_.Apply(region.first(16), first)) return Error{"channel message decryption failed"};
  ChannelMessage message;
  message.flags = U16At(first);
  const std::size_t length = U16At(first + 2);
  const std::size_t encrypted = 6 + length + ChannelMessagePadding(length);
  const bool isSigned = (message.flags & MessageFlag::Signed) != 0;
  if (encrypted > region.size() || (!isSigned && encrypted != region.size()))
    return Error{"channel message length does not match its payload"};

  Bytes plain(encrypted);
  std::memcpy(plain.data(), first, 16);
  if (!decrypt_.Apply(region.subspan(16, encrypted - 16), plain.data() + 16))
    return Error{"channel message decryption failed"};
  if (isSigned) {
    Result<MessageSignature> signature = DecodeSignedPayload(region.subspan(encrypted), plain);
    if (!signature) return signature.TakeError();
    message.signature = std::move(*signature);
  }
  plain.erase(plain.begin(), plain.begin() + 4);
  plain.resize(length);
  message.data = std::move(plain);
  return message;
}

}  // namespace silc::wire
