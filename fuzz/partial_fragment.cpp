// SPDX-License-Identifier: Apache-2.0
// message/partial fragments from any peer: decoding must not crash, and a fragment that decodes is encoded back
// into one that decodes to the same parameters and piece.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "silc/wire/Partial.h"

using namespace silc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView input(data, size);
  (void)wire::ParsePartialType(AsText(input));
  auto fragment = wire::DecodePartialFragment(input);
  if (!fragment || !*fragment) return 0;
  const wire::PartialParameters& parameters = (*fragment)->parameters;
  auto again = wire::DecodePartialFragment(wire::EncodePartialFragment(parameters, (*fragment)->piece));
  if (!again || !*again) std::abort();
  const wire::PartialParameters& back = (*again)->parameters;
  if (back.id != parameters.id || back.number != parameters.number || back.total != parameters.total ||
      (*again)->piece != (*fragment)->piece)
    std::abort();
  return 0;
}
