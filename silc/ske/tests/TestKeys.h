// Two small key pairs shared by every test of the binary: key generation is slow under sanitizers.
#pragma once

#include "silc/keys/KeyPair.h"

namespace silc::ske::test {

const keys::KeyPair& ClientKey();
const keys::KeyPair& ServerKey();

}  // namespace silc::ske::test
