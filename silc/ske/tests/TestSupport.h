// SPDX-License-Identifier: Apache-2.0
// Helpers shared by the key-exchange tests.
#pragma once

#include <initializer_list>

#include "silc/core/Bytes.h"
#include "silc/keys/KeyPair.h"

namespace silc::ske::test {

// Two small key pairs shared by every test of the binary: key generation is slow under sanitizers.
const keys::KeyPair& ClientKey();
const keys::KeyPair& ServerKey();

inline Bytes Cat(std::initializer_list<ByteView> parts) {
  Bytes out;
  for (ByteView p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace silc::ske::test
