// SPDX-License-Identifier: Apache-2.0
// Secrets kept in files (a passphrase, a channel secret), so that they never show on a command line or in the
// list of processes.
#pragma once

#include <string>
#include <string_view>

#include "silc/core/Result.h"
#include "silc/core/Secret.h"

namespace silc::keys {

struct SecretFile {
  Secret secret;
  bool othersMayRead = false;  // the file's mode lets its group or other users read it
};

// The file's bytes without one final line end ("\n", "\r\n" or a lone "\r"). Refuses a file that cannot be read,
// one over 64 KiB, and a secret that is empty or holds a NUL byte; `what` names the secret in the errors
// ("channel secret", "server passphrase"). The bytes are read straight into one buffer, so that no copy is left.
Result<SecretFile> ReadSecretFile(const std::string& path, std::string_view what);

}  // namespace silc::keys
