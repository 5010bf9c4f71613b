// SPDX-License-Identifier: Apache-2.0
// Channel message payloads under the channel key:
// flags(2) | data length(2) | data | pad length(2) | padding   -- encrypted with the channel cipher
// [signed payload]                                              -- only with MessageFlag::Signed, in the clear
// IV(16) | MAC                                                  -- in the clear
// MAC = HMAC(channel HMAC key, ciphertext | signed payload | IV | sender client ID | channel ID).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "silc/core/Bytes.h"
#include "silc/core/Cipher.h"
#include "silc/core/Hmac.h"
#include "silc/core/Result.h"
#include "silc/wire/Ids.h"
#include "silc/wire/SignedPayload.h"

namespace silc::wire {

namespace MessageFlag {
constexpr std::uint16_t None = 0x0000;
constexpr std::uint16_t Autoreply = 0x0001;
constexpr std::uint16_t Noreply = 0x0002;
constexpr std::uint16_t Action = 0x0004;
constexpr std::uint16_t Notice = 0x0008;
constexpr std::uint16_t Request = 0x0010;
constexpr std::uint16_t Signed = 0x0020;
constexpr std::uint16_t Reply = 0x0040;
constexpr std::uint16_t Data = 0x0080;
constexpr std::uint16_t Utf8 = 0x0100;
constexpr std::uint16_t Ack = 0x0200;
constexpr std::uint16_t Stop = 0x0400;
constexpr std::uint16_t Packet = 0x0800;
}  // namespace MessageFlag

// Padding of the encrypted part: 16 - ((6 + data length) mod 16), so 1..16, whatever the cipher.
inline std::size_t ChannelMessagePadding(std::size_t dataLength) { return 16 - (6 + dataLength) % 16; }

// Signs a message: given the bytes to sign, returns the signature.
struct MessageSigner {
  std::uint16_t publicKeyType = 1;
  ByteView publicKey;  // may be empty
  std::function<Result<Bytes>(ByteView toSign)> sign;
};

// What a signer makes for a message whose plaintext (flags .. padding) is `plaintext`: its signature over the
// plaintext followed by the public key fields of the signed payload (u16 key length | u16 key type | key).
Result<Bytes> SignMessage(ByteView plaintext, const MessageSigner& signer);
// The signed payload that follows a signed message: those public key fields, then u16 length | signature.
void WriteSignedPayload(ByteWriter& writer, const MessageSigner& signer, ByteView signature);

struct ChannelMessage {
  std::uint16_t flags = 0;
  Bytes data;
  std::optional<MessageSignature> signature;  // present when the Signed flag is set
};

// One channel key: its cipher in both directions and its HMAC, keyed with hash(raw key).
class ChannelKey {
 public:
  static Result<ChannelKey> Create(std::string_view cipherName, ByteView key, std::string_view hmacName);

  std::string_view CipherName() const { return encrypt_.Name(); }
  std::string_view HmacName() const { return hmac_.Name(); }

  // Largest data an encrypted message can carry inside one packet from sender to channel.
  std::size_t MaxData(const ClientId& sender, const ChannelId& channel, std::size_t signedPayloadLength = 0) const;

  // The message payload, ready to be the data of a CHANNEL_MESSAGE packet (one allocation; padding and IV
  // come from one random draw). With a signer the Signed flag is set and the signed payload added.
  // Fails, rather than cut the data, when it does not fit one packet.
  Result<Bytes> Encrypt(std::uint16_t flags, ByteView data, const ClientId& sender, const ChannelId& channel,
                        const MessageSigner* signer = nullptr);
  // Verifies the MAC (with the IDs, then the older form without them) before decrypting.
  Result<ChannelMessage> Decrypt(ByteView payload, const ClientId& sender, const ChannelId& channel);

 private:
  ChannelKey(Cipher encrypt, Cipher decrypt, Hmac hmac)
      : encrypt_(std::move(encrypt)), decrypt_(std::move(decrypt)), hmac_(std::move(hmac)) {}

  Cipher encrypt_;
  Cipher decrypt_;
  Hmac hmac_;
};

}  // namespace silc::wire
