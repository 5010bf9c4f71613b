// SPDX-License-Identifier: Apache-2.0
#include "server/ServerKey.h"

namespace silc::server {

Result<keys::StoredKeyPair> LoadOrCreateServerKey(const std::string& publicPath, const std::string& privatePath,
                                                  const std::string& serverName) {
  auto key = keys::LoadOrCreateKeyPair(publicPath, privatePath, "",
                                       keys::DefaultIdentifier("silc-local-server", serverName, "SILC local server"));
  if (!key) return Error{"key pair: " + keys::DescribeKeyPairFailure(key.GetError(), publicPath, privatePath, "")};
  return std::move(*key);
}

}  // namespace silc::server
