// SPDX-License-Identifier: Apache-2.0
#include "server/Admission.h"

#include <algorithm>

#include "silc/keys/PublicKeyDirectory.h"
#include "silc/keys/SecretFile.h"

namespace silc::server {

Result<Admission::Loaded> Admission::Load(const Options& options) {
  auto admission = std::make_shared<Admission>();
  Loaded loaded;
  if (!options.passphraseFile.empty()) {
    auto read = keys::ReadSecretFile(options.passphraseFile, "passphrase");
    if (!read) return read.TakeError();
    if (read->othersMayRead)
      loaded.warnings.push_back("the passphrase file " + options.passphraseFile +
                                " is open to other users; make it owner-only: chmod 600 " + options.passphraseFile);
    admission->passphrase_ = std::move(read->secret);
  }
  if (!options.allowedKeysDir.empty()) {
    auto directory = keys::LoadPublicKeyDirectory(options.allowedKeysDir);
    if (!directory) return Error{"allowed keys: " + directory.ErrorText()};
    for (const std::string& skipped : directory->skipped)
      loaded.warnings.push_back("skipped a file among the allowed keys: " + skipped);
    if (directory->keys.empty())
      loaded.warnings.push_back("no public key in " + options.allowedKeysDir + ": no client gets in with a key");
    admission->keysAllowed_ = true;
    admission->keys_ = std::move(directory->keys);
  }
  loaded.admission = std::move(admission);
  return loaded;
}

ske::AuthMethod Admission::Method() const {
  if (keysAllowed_) return ske::AuthMethod::PublicKey;
  if (!passphrase_.Empty()) return ske::AuthMethod::Passphrase;
  return ske::AuthMethod::None;
}

const keys::PublicKey* Admission::AllowedKeyOf(const ske::Session& session) const {
  if (!session.peerKey) return nullptr;
  auto it = std::find(keys_.begin(), keys_.end(), *session.peerKey);
  return it == keys_.end() ? nullptr : &*it;
}

ske::AuthServerConfig Admission::ConfigFor(const ske::Session& session) const {
  ske::AuthServerConfig config;
  config.method = Method();
  config.passphrase = passphrase_.View();
  if (const keys::PublicKey* key = AllowedKeyOf(session)) config.clientKey = *key;
  return config;
}

std::string Admission::Refusal(const ske::Session& session) const {
  std::vector<std::string> reasons;
  if (!passphrase_.Empty()) reasons.push_back("no matching passphrase");
  if (keysAllowed_) {
    const std::string key =
        session.peerKey ? "public key " + keys::FingerprintText(session.peerKey->Fingerprint()) : "no public key";
    reasons.push_back(AllowedKeyOf(session) != nullptr ? "no valid signature with its " + key
                                                       : key + " not among the allowed keys");
  }
  std::string text;
  for (const std::string& reason : reasons) text += (text.empty() ? "" : ", ") + reason;
  return text;
}

std::string Admission::Describe() const {
  if (Method() == ske::AuthMethod::None) return "no authentication";
  std::string text = passphrase_.Empty() ? "" : "a passphrase";
  if (keysAllowed_) {
    text += (text.empty() ? "" : " or ") + std::to_string(keys_.size());
    text += keys_.size() == 1 ? " allowed key" : " allowed keys";
  }
  return text;
}

}  // namespace silc::server
