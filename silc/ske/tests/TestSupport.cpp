// SPDX-License-Identifier: Apache-2.0
#include "TestSupport.h"

namespace silc::ske::test {

const keys::KeyPair& ClientKey() {
  static const keys::KeyPair pair = *keys::KeyPair::Generate(keys::DefaultIdentifier("client", "c.example", ""), 1024);
  return pair;
}

const keys::KeyPair& ServerKey() {
  static const keys::KeyPair pair = *keys::KeyPair::Generate(keys::DefaultIdentifier("server", "s.example", ""), 1024);
  return pair;
}

}  // namespace silc::ske::test
