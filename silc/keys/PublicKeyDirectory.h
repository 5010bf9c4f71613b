// SPDX-License-Identifier: Apache-2.0
// A directory of SILC public-key files (any file names), as people collect the keys they trust or admit.
#pragma once

#include <string>
#include <vector>

#include "silc/core/Result.h"
#include "silc/keys/PublicKey.h"

namespace silc::keys {

struct PublicKeyDirectory {
  std::vector<PublicKey> keys;
  std::vector<std::string> skipped;  // why each regular file that holds no SILC public key was left out
};

// Reads every regular file of the directory; an error when the directory itself cannot be read.
Result<PublicKeyDirectory> LoadPublicKeyDirectory(const std::string& directory);

}  // namespace silc::keys
