// SPDX-License-Identifier: Apache-2.0
// The keys that protect one direction of a connection, with the packet sequence number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "silc/core/Cipher.h"
#include "silc/core/Hmac.h"
#include "silc/core/KeyMaterial.h"
#include "silc/core/Result.h"

namespace silc::wire {

class PacketProtection {
 public:
  // Installs or replaces the keys; the sequence number carries on.
  Status Install(const DirectionKeys& keys, CipherDirection direction);

  bool Active() const { return cipher_.has_value(); }
  Cipher& SessionCipher() { return *cipher_; }
  std::size_t MacLength() const { return hmac_ ? hmac_->Length() : 0; }
  // Sequence number of the next protected packet; counts only packets sent or received under keys.
  std::uint32_t Sequence() const { return sequence_; }
  // MAC of sequence number | wire bytes into out (MacLength() bytes), and its check; both use up the number.
  void Sign(ByteView wire, std::uint8_t* out);
  bool Verify(ByteView wire, ByteView mac);

 private:
  std::optional<Cipher> cipher_;
  std::optional<Hmac> hmac_;
  std::array<std::uint8_t, 4> NextSequenceBytes();

  std::uint32_t sequence_ = 0;
};

}  // namespace silc::wire
