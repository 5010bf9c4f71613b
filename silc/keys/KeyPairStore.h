// SPDX-License-Identifier: Apache-2.0
// A program's own key pair in its two files: loaded on every run, made there on the first.
#pragma once

#include <string>
#include <string_view>

#include "silc/keys/Identifier.h"
#include "silc/keys/KeyFileError.h"
#include "silc/keys/KeyPair.h"

namespace silc::keys {

struct KeyPairNotes {
  bool created = false;  // neither file existed: the pair is new and was saved to both
  std::string warning;   // set when the private key file is open to other users; names the file and the fix
};

struct StoredKeyPair {
  KeyPair pair;
  KeyPairNotes notes;
};

// Loads the pair from its two files. Only when neither file exists is a new pair made (for `owner`, `bits` long)
// and saved there under `passphrase`. A file that exists and does not load is never written over: the failure
// names it and tells why (KeyFileFault), so the caller can say what to do.
KeyFileResult<StoredKeyPair> LoadOrCreateKeyPair(const std::string& publicPath, const std::string& privatePath,
                                                 std::string_view passphrase, const Identifier& owner,
                                                 unsigned bits = KeyPair::kDefaultBits);

// The failure of LoadOrCreateKeyPair and what to do about it, for one line: the file and its fault, then how to
// get going again: give the right passphrase (`passphraseHint` says how this program is given one, for example
// "set KSS_SILC_PASSPHRASE"; empty when it takes none), or move both files away so that a new identity is made.
std::string DescribeKeyPairFailure(const KeyFileError& error, const std::string& publicPath,
                                   const std::string& privatePath, std::string_view passphraseHint);

}  // namespace silc::keys
