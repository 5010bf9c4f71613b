// SPDX-License-Identifier: Apache-2.0
// Encodes, pads, encrypts and MACs packets for one direction of a connection.
#pragma once

#include "silc/core/KeyMaterial.h"
#include "silc/core/Result.h"
#include "silc/wire/Packet.h"
#include "silc/wire/PacketProtection.h"

namespace silc::wire {

class PacketSender {
 public:
  // Before keys are installed packets go out in the clear, without MAC and without using a sequence number.
  Status SetKeys(const DirectionKeys& keys) { return protection_.Install(keys, CipherDirection::Encrypt); }
  bool HasKeys() const { return protection_.Active(); }
  std::uint32_t Sequence() const { return protection_.Sequence(); }

  // Appends the packet's wire bytes to out (at most one allocation, none when out has room; out grows
  // geometrically, so appending many packets costs linear time).
  // Fails for data longer than MaxPacketData or IDs it cannot carry; nothing is appended then.
  Status Encode(const OutgoingPacket& packet, Bytes& out);
  Result<Bytes> Encode(const OutgoingPacket& packet);

 private:
  PacketProtection protection_;
};

}  // namespace silc::wire
