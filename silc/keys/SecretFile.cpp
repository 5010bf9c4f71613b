// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/SecretFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace silc::keys {
namespace {

constexpr std::size_t kMaxSecret = 64 * 1024;

}  // namespace

Result<SecretFile> ReadSecretFile(const std::string& path, std::string_view what) {
  const std::string name(what);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{"cannot read the " + name + " file " + path + ": " + std::strerror(errno)};
  struct stat st {};
  const bool othersMayRead = ::fstat(fd, &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
  Bytes bytes(kMaxSecret + 1);
  std::size_t size = 0;
  int readError = 0;
  while (size < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readError = errno;
    if (n <= 0) break;
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const bool tooLarge = size > kMaxSecret;
  if (size > 0 && bytes[size - 1] == '\n') --size;
  if (size > 0 && bytes[size - 1] == '\r') --size;
  const bool holdsNul = std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size), 0) !=
                        bytes.begin() + static_cast<std::ptrdiff_t>(size);
  // The buffer is wiped whatever happens: a Secret owns it from here on.
  Secret secret(std::move(bytes));
  if (readError != 0) return Error{"cannot read the " + name + " file " + path + ": " + std::strerror(readError)};
  if (tooLarge) return Error{"the " + name + " file " + path + " is larger than 64 KiB"};
  if (size == 0 || holdsNul) return Error{"the " + name + " in " + path + " is empty or holds a NUL byte"};
  secret.Truncate(size);
  return SecretFile{std::move(secret), othersMayRead};
}

}  // namespace silc::keys
