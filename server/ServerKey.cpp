#include "server/ServerKey.h"

#include <sys/stat.h>

#include <cstdio>

#include "silc/keys/KeyFiles.h"

namespace silc::server {

namespace {
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool OthersMayRead(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}
}  // namespace

Result<ServerKey> LoadOrCreateServerKey(const std::string& publicPath, const std::string& privatePath,
                                        const std::string& serverName) {
  bool havePublic = Exists(publicPath), havePrivate = Exists(privatePath);
  if (havePublic && havePrivate) {
    auto pair = keys::LoadKeyPair(publicPath, privatePath, "");
    if (!pair) return Error{"cannot load the key pair " + publicPath + " / " + privatePath + ": " + pair.ErrorText()};
    std::string warning;
    if (OthersMayRead(privatePath))
      warning = "the private key file " + privatePath + " is open to other users; make it owner-only (chmod 600)";
    return ServerKey{std::move(*pair), false, warning};
  }
  if (havePublic || havePrivate)
    return Error{"only one of " + publicPath + " and " + privatePath + " exists; remove it or give both files"};
  auto pair = keys::KeyPair::Generate(keys::DefaultIdentifier("silc-local-server", serverName, "SILC local server"));
  if (!pair) return Error{"cannot create a key pair: " + pair.ErrorText()};
  if (auto saved = keys::SaveKeyPair(*pair, publicPath, privatePath, ""); !saved)
    return Error{"cannot save the key pair: " + saved.ErrorText()};
  return ServerKey{std::move(*pair), true, {}};
}

}  // namespace silc::server
