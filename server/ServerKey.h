// The server's own RSA key pair: loaded from its two files, or created there on first start.
#pragma once

#include <string>

#include "silc/core/Result.h"
#include "silc/keys/KeyPair.h"

namespace silc::server {

struct ServerKey {
  keys::KeyPair pair;
  bool created;
  std::string warning;  // set when an existing private key file is readable by others
};

// Creates the pair only when neither file exists; one file without the other is an error, so that no key
// is ever overwritten. The private key file is readable by its owner only.
Result<ServerKey> LoadOrCreateServerKey(const std::string& publicPath, const std::string& privatePath,
                                        const std::string& serverName);

}  // namespace silc::server
