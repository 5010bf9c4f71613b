// SPDX-License-Identifier: Apache-2.0
#include "TestKey.h"

namespace silc::keys::test {

const KeyPair& SharedKeyPair() {
  static const KeyPair pair = *KeyPair::Generate(DefaultIdentifier("tester", "test.example", "Test User"), 1024);
  return pair;
}

}  // namespace silc::keys::test
