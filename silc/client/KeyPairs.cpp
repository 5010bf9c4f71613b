// SPDX-License-Identifier: Apache-2.0
// The client's key pair: loaded from or created into the two key files.
#include "silc/client/ClientImpl.h"
#include "silc/keys/KeyFiles.h"
#include "silc/keys/KeyPairStore.h"

namespace silc::client {

bool Client::LoadKeyPair(const std::string& publicPath, const std::string& privatePath, std::string_view passphrase) {
  auto pair = keys::LoadKeyPair(publicPath, privatePath, passphrase);
  if (!pair) {
    Events(impl_->ops_, this, nullptr).Say(MessageType::Warning, "cannot load the key pair: " + pair.ErrorText());
    return false;
  }
  impl_->keyPair_ = std::make_unique<keys::KeyPair>(std::move(*pair));
  return true;
}

bool Client::CreateKeyPair(std::string_view pkcs, unsigned bits, const std::string& publicPath,
                           const std::string& privatePath, std::string_view identifier, std::string_view passphrase) {
  Events events(impl_->ops_, this, nullptr);
  if (!pkcs.empty() && pkcs != "rsa") {
    events.Say(MessageType::Error, "unsupported public key algorithm " + std::string(pkcs));
    return false;
  }
  auto owner = identifier.empty() ? Result<keys::Identifier>(OwnIdentifier()) : keys::Identifier::Decode(identifier);
  if (!owner) {
    events.Say(MessageType::Error, "bad key identifier: " + owner.ErrorText());
    return false;
  }
  auto pair = keys::KeyPair::Generate(*owner, bits == 0 ? keys::KeyPair::kDefaultBits : bits);
  if (!pair) {
    events.Say(MessageType::Error, "cannot create a key pair: " + pair.ErrorText());
    return false;
  }
  if (Status saved = keys::SaveKeyPair(*pair, publicPath, privatePath, passphrase); !saved) {
    events.Say(MessageType::Error, "cannot save the key pair: " + saved.ErrorText());
    return false;
  }
  impl_->keyPair_ = std::make_unique<keys::KeyPair>(std::move(*pair));
  return true;
}

keys::KeyFileResult<keys::KeyPairNotes> Client::LoadOrCreateKeyPair(const std::string& publicPath,
                                                                    const std::string& privatePath,
                                                                    std::string_view passphrase, unsigned bits) {
  auto stored = keys::LoadOrCreateKeyPair(publicPath, privatePath, passphrase, OwnIdentifier(),
                                          bits == 0 ? keys::KeyPair::kDefaultBits : bits);
  if (!stored) return stored.TakeError();
  impl_->keyPair_ = std::make_unique<keys::KeyPair>(std::move(stored->pair));
  return std::move(stored->notes);
}

keys::Identifier Client::OwnIdentifier() const {
  return keys::DefaultIdentifier(impl_->username_, impl_->hostname_, impl_->realname_);
}

bool Client::HasKeyPair() const { return impl_->keyPair_ != nullptr; }

}  // namespace silc::client
