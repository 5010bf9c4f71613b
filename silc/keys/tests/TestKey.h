// SPDX-License-Identifier: Apache-2.0
// One small key pair shared by every test of a binary: key generation is slow under sanitizers.
#pragma once

#include "silc/keys/KeyPair.h"

namespace silc::keys::test {

const KeyPair& SharedKeyPair();

}  // namespace silc::keys::test
