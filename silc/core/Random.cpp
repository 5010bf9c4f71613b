// SPDX-License-Identifier: Apache-2.0
#include "silc/core/Random.h"

#include <openssl/rand.h>

#include <cstdlib>

namespace silc {

void RandomFill(std::span<std::uint8_t> out) {
  if (out.empty()) return;
  // A failing system random generator leaves no safe way to go on: keys and IVs would be predictable.
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) std::abort();
}

}  // namespace silc
