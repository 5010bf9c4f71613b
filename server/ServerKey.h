// SPDX-License-Identifier: Apache-2.0
// The server's own RSA key pair: loaded from its two files, or created there on first start.
#pragma once

#include <string>

#include "silc/keys/KeyPairStore.h"

namespace silc::server {

// Creates the pair only when neither file exists; a file that does not load, or one file without the other, is an
// error, so that no key is ever overwritten. The private key file is readable by its owner only.
Result<keys::StoredKeyPair> LoadOrCreateServerKey(const std::string& publicPath, const std::string& privatePath,
                                                  const std::string& serverName);

}  // namespace silc::server
