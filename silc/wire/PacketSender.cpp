// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/PacketSender.h"

#include <algorithm>

#include "silc/core/Random.h"

namespace silc::wire {

Status PacketSender::Encode(const OutgoingPacket& packet, Bytes& out) {
  if (packet.data.size() > MaxPacketData(packet.src, packet.dst))
    return Error{"packet data of " + std::to_string(packet.data.size()) + " bytes does not fit one packet"};
  const std::size_t headerAndIds = kPacketHeaderLength + packet.src.Length() + packet.dst.Length();
  const std::size_t trueLength = headerAndIds + packet.data.size();
  const bool keyed = protection_.Active();
  const PaddingMode mode =
      keyed && protection_.SessionCipher().Mode() == CipherMode::Ctr ? PaddingMode::None : PaddingMode::Block;
  const std::size_t pad = PacketPadding(mode, packet.type, packet.flags, headerAndIds, trueLength);
  const std::size_t macLength = protection_.MacLength();

  const std::size_t start = out.size();
  const std::size_t needed = start + trueLength + pad + macLength;
  // Grown geometrically: a queue that takes many packets in a row is copied a few times, not once per packet.
  if (out.capacity() < needed) out.reserve(std::max(needed, 2 * out.capacity()));
  ByteWriter writer(out);
  writer.U16(static_cast<std::uint16_t>(trueLength))
      .U8(packet.flags & ~PacketFlag::LongPad)
      .U8(static_cast<std::uint8_t>(packet.type))
      .U8(static_cast<std::uint8_t>(pad))
      .U8(0)
      .U8(static_cast<std::uint8_t>(packet.src.Length()))
      .U8(static_cast<std::uint8_t>(packet.dst.Length()))
      .U8(static_cast<std::uint8_t>(packet.src.Type()))
      .Raw(packet.src.Raw())
      .U8(static_cast<std::uint8_t>(packet.dst.Type()))
      .Raw(packet.dst.Raw());
  out.resize(start + headerAndIds + pad);
  RandomFill(std::span(out).subspan(start + headerAndIds, pad));
  writer.Raw(packet.data);
  if (!keyed) return Done{};

  std::uint8_t* wire = out.data() + start;
  const std::size_t encrypted = IsSpecialPacket(packet.type, packet.flags) ? headerAndIds + pad : trueLength + pad;
  Cipher& cipher = protection_.SessionCipher();
  cipher.BeginPacket();
  if (!cipher.Apply(std::span(wire, encrypted))) {
    out.resize(start);
    return Error{"packet encryption failed"};
  }
  out.resize(start + trueLength + pad + macLength);
  wire = out.data() + start;
  protection_.Sign(ByteView(wire, trueLength + pad), wire + trueLength + pad);
  return Done{};
}

Result<Bytes> PacketSender::Encode(const OutgoingPacket& packet) {
  Bytes out;
  Status status = Encode(packet, out);
  if (!status) return status.TakeError();
  return out;
}

}  // namespace silc::wire
