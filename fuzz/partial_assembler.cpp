// SPDX-License-Identifier: Apache-2.0
// A stream of data messages from four senders into the assembler with small bounds: nothing may crash, and the
// bounds must hold after every message. Each record: a control byte (bits 0-1 the sender, bit 2 "the sender
// leaves" instead of a message, bits 3-7 seconds that pass), a 16-bit length, then that many message bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "silc/client/PartialAssembler.h"

using namespace silc;
using client::PartialAssembler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const client::AssemblyLimits limits{4096, 2, 8192, std::chrono::seconds(30)};
  PartialAssembler assembler(limits);
  PartialAssembler::TimePoint now{};
  const Bytes senders[] = {Bytes(16, 1), Bytes(16, 2), Bytes(16, 3), Bytes(16, 4)};
  std::size_t at = 0;
  while (at + 3 <= size) {
    const std::uint8_t control = data[at];
    const std::size_t length = std::min<std::size_t>((std::size_t{data[at + 1]} << 8) | data[at + 2], size - at - 3);
    const ByteView message(data + at + 3, length);
    at += 3 + length;
    const Bytes& sender = senders[control & 3];
    now += std::chrono::seconds(control >> 3);
    if ((control & 4) != 0) {
      assembler.ForgetSender(sender);
      continue;
    }
    auto added = assembler.Add(sender, message, now);
    if (added.outcome == PartialAssembler::Outcome::Complete && added.entity.size() > limits.maxEntityBytes)
      std::abort();
    if (assembler.HeldBytes() > limits.maxHeldBytes || assembler.Assemblies() > 4 * limits.maxPerSender)
      std::abort();
  }
  assembler.Expire(now + limits.idleTimeout);
  if (assembler.Assemblies() != 0 || assembler.HeldBytes() != 0) std::abort();
  return 0;
}
