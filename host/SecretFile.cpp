// SPDX-License-Identifier: Apache-2.0
#include "host/SecretFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace Kestrova::host {
namespace {
constexpr std::size_t kMaxSecret = 64 * 1024;
}  // namespace

std::variant<std::string, SecretFileError> ReadSecretFile(const std::string& path, const std::string& what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return SecretFileError{"cannot read the " + what + " file " + path + ": " + std::strerror(errno)};
  std::string secret;
  secret.reserve(kMaxSecret + 1);  // no reallocation leaves a copy of the secret behind
  char c = 0;
  while (secret.size() <= kMaxSecret && in.get(c)) secret.push_back(c);
  if (secret.size() > kMaxSecret) {
    WipeSecret(secret);
    return SecretFileError{"the " + what + " file " + path + " is larger than 64 KiB"};
  }
  if (secret.find('\0') != std::string::npos) {
    WipeSecret(secret);
    return SecretFileError{"the " + what + " file " + path + " holds a NUL byte; the secret must be text"};
  }
  if (secret.ends_with('\n')) secret.pop_back();
  if (secret.ends_with('\r')) secret.pop_back();
  return secret;
}

void WipeBytes(char* bytes, std::size_t size) {
  volatile char* kept = bytes;
  for (std::size_t i = 0; i < size; ++i) kept[i] = 0;
}

void WipeSecret(std::string& secret) {
  WipeBytes(secret.data(), secret.size());
  secret.clear();
}

}  // namespace Kestrova::host
