// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/KeyFiles.h"

#include <sys/stat.h>

#include "silc/keys/FileIo.h"

namespace silc::keys {
namespace {

constexpr std::size_t kMaxKeyFile = 64 * 1024;

// The decoder's failure, told of the file it read.
KeyFileError InFile(const std::string& path, KeyFileError error) {
  return KeyFileError{path + ": " + error.message, error.fault, path};
}

}  // namespace

KeyFileResult<PublicKey> LoadPublicKey(const std::string& path) {
  auto file = ReadWholeFile(path, kMaxKeyFile);
  if (!file) return file.TakeError();
  auto key = DecodePublicKeyFile(*file);
  if (!key) return InFile(path, key.TakeError());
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

KeyFileResult<KeyPair> LoadKeyPair(const std::string& publicPath, const std::string& privatePath,
                                   std::string_view passphrase) {
  auto pub = LoadPublicKey(publicPath);
  if (!pub) return pub.TakeError();
  auto file = ReadWholeFile(privatePath, kMaxKeyFile);
  if (!file) return file.TakeError();
  auto priv = DecodePrivateKeyFile(*file, passphrase);
  if (!priv) return InFile(privatePath, priv.TakeError());
  auto pair = KeyPair::Join(std::move(*pub), std::move(*priv));
  if (!pair)
    return KeyFileError{privatePath + ", " + publicPath + ": " + pair.ErrorText(), KeyFileFault::Damaged, privatePath};
  return std::move(*pair);
}

}  // namespace silc::keys
