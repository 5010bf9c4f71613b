// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace silc::keys {
namespace {

Error SystemError(const std::string& what, const std::string& path) {
  return Error{what + " " + path + ": " + std::strerror(errno)};
}

bool WriteAll(int fd, ByteView data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data = data.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

KeyFileResult<Bytes> ReadWholeFile(const std::string& path, std::size_t maxSize) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return KeyFileError{SystemError("cannot open", path).message, KeyFileFault::Unreadable, path};
  Bytes data;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    data.insert(data.end(), buffer, buffer + in.gcount());
    if (data.size() > maxSize)
      return KeyFileError{"file " + path + " is too large to be a key file", KeyFileFault::NotAKeyFile, path};
  }
  if (in.bad()) return KeyFileError{SystemError("cannot read", path).message, KeyFileFault::Unreadable, path};
  return data;
}

Status WriteFileAtomically(const std::string& path, ByteView data, mode_t mode) {
  std::string temp = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());  // created with owner-only permissions
  if (fd < 0) return SystemError("cannot create a temporary file for", path);
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
  int savedErrno = errno;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return Done{};
  if (!ok) errno = savedErrno;
  Error error = SystemError("cannot write", path);
  ::unlink(temp.c_str());
  return error;
}

}  // namespace silc::keys
