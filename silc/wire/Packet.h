// SPDX-License-Identifier: Apache-2.0
// SILC packet layout: the header, padding rules and length limits shared by the sender and the reader.
#pragma once

#include <cstdint>

#include "silc/core/Bytes.h"
#include "silc/wire/Ids.h"
#include "silc/wire/PacketTypes.h"

namespace silc::wire {

// u16 payload length | u8 flags | u8 type | u8 pad length | u8 reserved | u8 src len | u8 dst len | u8 src type
// | src | u8 dst type | dst | padding | data | MAC. The payload length ("truelen") covers header, IDs and data.
constexpr std::size_t kPacketHeaderLength = 10;
constexpr std::size_t kMaxTrueLength = 0xFFFF;
// The reader learns the length from the first decrypted block; a packet is never shorter.
constexpr std::size_t kMinPacketLength = 16;
constexpr std::size_t kMaxPadLength = 255;
constexpr std::size_t kMaxPacketWireLength = kMaxTrueLength + kMaxPadLength + 32;

// A packet as the application sees it: everything but padding and MAC.
struct Packet {
  PacketType type = PacketType::Disconnect;
  std::uint8_t flags = 0;
  Id src;
  Id dst;
  Bytes data;
};

// What to send; data is only read.
struct OutgoingPacket {
  PacketType type = PacketType::Disconnect;
  std::uint8_t flags = 0;
  Id src;
  Id dst;
  ByteView data;
};

// Channel messages, and private messages under a private key, keep their data outside the session cipher.
inline bool IsSpecialPacket(PacketType type, std::uint8_t flags) {
  return type == PacketType::ChannelMessage ||
         (type == PacketType::PrivateMessage && (flags & PacketFlag::PrivateMessageKey) != 0);
}

// Largest data that fits one packet with these IDs.
inline std::size_t MaxPacketData(const Id& src, const Id& dst) {
  return kMaxTrueLength - kPacketHeaderLength - src.Length() - dst.Length();
}

enum class PaddingMode : std::uint8_t { Block, None };  // Block: CBC or no keys yet; None: CTR

// Padding for a packet. headerAndIdsLength is 10 + both ID lengths.
std::size_t PacketPadding(PaddingMode mode, PacketType type, std::uint8_t flags, std::size_t headerAndIdsLength,
                          std::size_t trueLength);

}  // namespace silc::wire
