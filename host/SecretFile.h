// SPDX-License-Identifier: Apache-2.0
// The secrets kss-host reads from files (the channel secret, the server passphrase), so that they never appear on
// a command line.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

namespace Kestrova::host {

struct SecretFileError {
  std::string message;
};

// The file's bytes without one trailing line end ("\n", "\r\n" or a lone "\r", as silc-client reads the same
// file). Refuses a file that cannot be read, one over 64 KiB, and one holding a NUL byte (the secret travels as
// configuration text); `what` names the secret in the errors ("channel secret").
std::variant<std::string, SecretFileError> ReadSecretFile(const std::string& path, const std::string& what);

// Overwrites the secret's bytes before the string lets them go.
void WipeSecret(std::string& secret);
// Overwrites `size` bytes at `bytes` in a way the compiler keeps.
void WipeBytes(char* bytes, std::size_t size);

}  // namespace Kestrova::host
