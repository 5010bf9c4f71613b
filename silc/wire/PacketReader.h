// SPDX-License-Identifier: Apache-2.0
// Incremental packet reader for one direction: feed bytes as they arrive, take whole packets out.
#pragma once

#include <optional>

#include "silc/core/KeyMaterial.h"
#include "silc/core/Result.h"
#include "silc/wire/Packet.h"
#include "silc/wire/PacketProtection.h"

namespace silc::wire {

class PacketReader {
 public:
  // Most unread bytes the reader keeps: two largest packets.
  static constexpr std::size_t kMaxBuffered = 2 * kMaxPacketWireLength;

  // Installs or replaces the receive keys; the sequence number carries on. Packets already buffered but not
  // yet taken are read with the new keys.
  Status SetKeys(const DirectionKeys& keys) { return protection_.Install(keys, CipherDirection::Decrypt); }
  bool HasKeys() const { return protection_.Active(); }
  std::uint32_t Sequence() const { return protection_.Sequence(); }

  // Buffers bytes. Fails when more than kMaxBuffered would wait unread (take packets out between feeds).
  Status Feed(ByteView bytes);
  // The next whole packet, nullopt while more bytes are needed. An error (bad MAC, malformed header or
  // padding) is final: the connection is to be closed, and every later call returns an error too.
  Result<std::optional<Packet>> Next();

  std::size_t Buffered() const { return buffer_.size() - start_; }

 private:
  Status ReadHeader();
  Result<Packet> Finish();
  Error Fail(std::string why);

  PacketProtection protection_;
  Bytes buffer_;
  std::size_t start_ = 0;
  // Set once the first block of the current packet is decrypted.
  bool haveHeader_ = false;
  std::uint8_t first_[kMinPacketLength] = {};
  std::size_t trueLength_ = 0, padLength_ = 0, encryptedLength_ = 0, wireLength_ = 0;
  bool special_ = false;
  std::optional<std::string> failure_;
};

}  // namespace silc::wire
