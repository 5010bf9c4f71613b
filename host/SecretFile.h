// The channel secret kss-host reads from a file, so that it never appears on a command line.
#pragma once

#include <string>
#include <variant>

namespace Kestrova::host {

struct SecretFileError {
  std::string message;
};

// The file's bytes without one trailing line end ("\n" or "\r\n"). Refuses a file that cannot be read, one over
// 64 KiB, and one holding a NUL byte (the secret travels as configuration text).
std::variant<std::string, SecretFileError> ReadSecretFile(const std::string& path);

// Overwrites the secret's bytes before the string lets them go.
void WipeSecret(std::string& secret);

}  // namespace Kestrova::host
