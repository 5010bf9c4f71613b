// SPDX-License-Identifier: Apache-2.0
// Randomness from OpenSSL's RAND, drawn in one call per buffer.
#pragma once

#include <cstdint>
#include <span>

#include "silc/core/Bytes.h"

namespace silc {

void RandomFill(std::span<std::uint8_t> out);

inline Bytes RandomBytes(std::size_t n) {
  Bytes out(n);
  RandomFill(out);
  return out;
}

}  // namespace silc
