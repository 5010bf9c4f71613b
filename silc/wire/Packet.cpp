// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/Packet.h"

namespace silc::wire {
namespace {

// 16 - (length mod 16), plus a block when that leaves fewer than 8 bytes: 8..23.
std::size_t BlockPadding(std::size_t length) {
  std::size_t pad = 16 - length % 16;
  return pad < 8 ? pad + 16 : pad;
}

}  // namespace

std::size_t PacketPadding(PaddingMode mode, PacketType type, std::uint8_t flags, std::size_t headerAndIdsLength,
                          std::size_t trueLength) {
  const std::size_t encrypted = IsSpecialPacket(type, flags) ? headerAndIdsLength : trueLength;
  if (flags & PacketFlag::LongPad) return 128 - encrypted % 16;
  if (mode == PaddingMode::Block) return BlockPadding(encrypted);
  // No padding in CTR, except that the reader needs a whole first block to learn the length.
  return encrypted < kMinPacketLength ? kMinPacketLength - encrypted : 0;
}

}  // namespace silc::wire
