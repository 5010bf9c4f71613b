#include "silc/keys/KeyFiles.h"

#include <sys/stat.h>

#include "silc/keys/FileIo.h"

namespace silc::keys {
namespace {

constexpr std::size_t kMaxKeyFile = 64 * 1024;

}  // namespace

Result<PublicKey> LoadPublicKey(const std::string& path) {
  auto file = ReadWholeFile(path, kMaxKeyFile);
  if (!file) return file.TakeError();
  auto key = DecodePublicKeyFile(*file);
  if (!key) return Error{path + ": " + key.ErrorText()};
  return key;
}

Status SavePublicKey(const std::string& path, const PublicKey& key) {
  return WriteFileAtomically(path, AsBytes(EncodePublicKeyFile(key)), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
}

Status SaveKeyPair(const KeyPair& pair, const std::string& publicPath, const std::string& privatePath,
                   std::string_view passphrase) {
  Bytes file = EncodePrivateKeyFile(pair.Private(), passphrase);
  Status saved = WriteFileAtomically(privatePath, file, S_IRUSR | S_IWUSR);
  if (!saved) return saved;
  return SavePublicKey(publicPath, pair.Public());
}

Result<KeyPair> LoadKeyPair(const std::string& publicPath, const std::string& privatePath,
                            std::string_view passphrase) {
  auto pub = LoadPublicKey(publicPath);
  if (!pub) return pub.TakeError();
  auto file = ReadWholeFile(privatePath, kMaxKeyFile);
  if (!file) return file.TakeError();
  auto priv = DecodePrivateKeyFile(*file, passphrase);
  if (!priv) return Error{privatePath + ": " + priv.ErrorText()};
  return KeyPair::Join(std::move(*pub), std::move(*priv));
}

}  // namespace silc::keys
