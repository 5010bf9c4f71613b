// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/PacketProtection.h"

namespace silc::wire {

Status PacketProtection::Install(const DirectionKeys& keys, CipherDirection direction) {
  Result<Cipher> cipher = Cipher::ForPackets(keys.cipher, keys.key, keys.iv, keys.ctrNonce, direction);
  if (!cipher) return cipher.TakeError();
  Result<Hmac> hmac = Hmac::Create(keys.hmac, keys.hmacKey);
  if (!hmac) return hmac.TakeError();
  cipher_.emplace(std::move(*cipher));
  hmac_.emplace(std::move(*hmac));
  return Done{};
}

std::array<std::uint8_t, 4> PacketProtection::NextSequenceBytes() {
  const std::uint32_t n = sequence_++;
  return {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n)};
}

void PacketProtection::Sign(ByteView wire, std::uint8_t* out) {
  const std::array<std::uint8_t, 4> psn = NextSequenceBytes();
  hmac_->Compute({ByteView(psn), wire}, out);
}

bool PacketProtection::Verify(ByteView wire, ByteView mac) {
  const std::array<std::uint8_t, 4> psn = NextSequenceBytes();
  return hmac_->Verify({ByteView(psn), wire}, mac);
}

}  // namespace silc::wire
