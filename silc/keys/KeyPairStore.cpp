// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/KeyPairStore.h"

#include <sys/stat.h>

#include "silc/keys/KeyFiles.h"

namespace silc::keys {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool OthersMayRead(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

KeyFileError NotSaved(const std::string& what) { return KeyFileError{what, KeyFileFault::NotSaved}; }

}  // namespace

KeyFileResult<StoredKeyPair> LoadOrCreateKeyPair(const std::string& publicPath, const std::string& privatePath,
                                                 std::string_view passphrase, const Identifier& owner,
                                                 unsigned bits) {
  const bool havePublic = Exists(publicPath), havePrivate = Exists(privatePath);
  if (havePublic && havePrivate) {
    auto pair = LoadKeyPair(publicPath, privatePath, passphrase);
    if (!pair) return pair.TakeError();
    KeyPairNotes notes;
    if (OthersMayRead(privatePath))
      notes.warning = "the private key file " + privatePath +
                      " is open to other users; make it owner-only: chmod 600 " + privatePath;
    return StoredKeyPair{std::move(*pair), notes};
  }
  if (havePublic || havePrivate) {
    const std::string& missing = havePublic ? privatePath : publicPath;
    const std::string& present = havePublic ? publicPath : privatePath;
    return KeyFileError{missing + ": missing, while " + present + " exists", KeyFileFault::Missing, missing};
  }
  auto pair = KeyPair::Generate(owner, bits);
  if (!pair) return NotSaved("cannot create a key pair: " + pair.ErrorText());
  if (Status saved = SaveKeyPair(*pair, publicPath, privatePath, passphrase); !saved)
    return NotSaved("cannot save the key pair: " + saved.ErrorText());
  return StoredKeyPair{std::move(*pair), KeyPairNotes{true, {}}};
}

std::string DescribeKeyPairFailure(const KeyFileError& error, const std::string& publicPath,
                                   const std::string& privatePath, std::string_view passphraseHint) {
  const std::string moveAway = "move " + publicPath + " and " + privatePath + " away to make a new identity";
  switch (error.fault) {
    case KeyFileFault::WrongPassphrase:
      if (passphraseHint.empty()) break;
      return error.message + "; " + std::string(passphraseHint) + " to the passphrase the key was saved with, or " +
             moveAway;
    case KeyFileFault::Unreadable:
      return error.message + "; let this user read it, or " + moveAway;
    case KeyFileFault::Missing:
      return error.message + "; put it back, or " + moveAway;
    case KeyFileFault::NotSaved:
      return error.message;
    case KeyFileFault::NotAKeyFile:
    case KeyFileFault::Damaged:
      break;
  }
  return error.message + "; " + moveAway;
}

}  // namespace silc::keys
