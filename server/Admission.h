// SPDX-License-Identifier: Apache-2.0
// Who may connect: the passphrase and the public keys that admit a client, read from the files the settings
// name, at start-up and again on SIGHUP. With neither set, every client is admitted without authentication.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/Options.h"
#include "silc/core/Result.h"
#include "silc/core/Secret.h"
#include "silc/keys/PublicKey.h"
#include "silc/ske/ConnAuth.h"
#include "silc/ske/Session.h"

namespace silc::server {

class Admission {
 public:
  struct Loaded {
    std::shared_ptr<const Admission> admission;
    std::vector<std::string> warnings;  // a passphrase file others may read, files that hold no public key
  };

  // Reads the passphrase file and the key directory that the options name; an error names the one that cannot
  // be used. The passphrase is kept in memory that is wiped when the admission goes.
  static Result<Loaded> Load(const Options& options);

  // What a client's method request is answered with: the public-key method when keys are allowed (also when a
  // passphrase is set, as deployed servers do), otherwise the passphrase method, otherwise none.
  ske::AuthMethod Method() const;
  // The checks for a client whose key exchange ended in `session`: the passphrase, and the client's own key when
  // it is one of the allowed keys. The configuration points into this admission, which must outlive its use.
  ske::AuthServerConfig ConfigFor(const ske::Session& session) const;
  // Why a client of `session` whose proof was refused did not get in, for the log and its DISCONNECT.
  std::string Refusal(const ske::Session& session) const;
  // "a passphrase and 3 allowed keys", "no authentication", for the log.
  std::string Describe() const;

 private:
  const keys::PublicKey* AllowedKeyOf(const ske::Session& session) const;

  Secret passphrase_;
  bool keysAllowed_ = false;  // --allowed-keys was given, even when its directory holds no key
  std::vector<keys::PublicKey> keys_;
};

}  // namespace silc::server
