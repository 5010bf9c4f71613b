#include "server/ServerKey.h"

#include <cstdio>

namespace silc::server {

Result<keys::StoredKeyPair> LoadOrCreateServerKey(const std::string& publicPath, const std::string& privatePath,
                                                  const std::string& serverName) {
  auto key = keys::LoadOrCreateKeyPair(publicPath, privatePath, "",
                                       keys::DefaultIdentifier("silc-local-server", serverName, "SILC local server"));
  if (!key) return Error{"key pair: " + keys::DescribeKeyPairFailure(key.GetError(), publicPath, privatePath, "")};
  return std::move(*key);
}

std::string FingerprintText(const keys::PublicKey& key) {
  std::string text;
  Bytes digest = key.Fingerprint();
  for (std::size_t i = 0; i < digest.size(); ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", digest[i]);
    if (i > 0 && i % 2 == 0) text += ' ';
    text += hex;
  }
  return text;
}

}  // namespace silc::server
