// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary bytes to the packet reader, in pieces, with or without session keys.
// Byte 0 picks the keys (none, CBC, CTR), byte 1 the piece size.
#include <cstddef>
#include <cstdint>

#include "silc/wire/PacketReader.h"

using namespace silc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  wire::PacketReader reader;
  const int mode = data[0] % 3;
  if (mode != 0) {
    const DirectionKeys keys{mode == 1 ? "aes-256-cbc" : "aes-256-ctr", Bytes(32, 1), Bytes(16, 2), Bytes(4, 3),
                             "hmac-sha1-96", Bytes(20, 4)};
    if (!reader.SetKeys(keys)) __builtin_trap();
  }
  const std::size_t piece = data[1] + 1u;
  ByteView input(data + 2, size - 2);
  for (std::size_t at = 0; at < input.size(); at += piece) {
    if (!reader.Feed(input.subspan(at, std::min(piece, input.size() - at)))) return 0;
    for (;;) {
      Result<std::optional<wire::Packet>> next = reader.Next();
      if (!next) return 0;
      if (!*next) break;
      if ((*next)->data.size() > wire::kMaxTrueLength) __builtin_trap();
    }
  }
  return 0;
}
