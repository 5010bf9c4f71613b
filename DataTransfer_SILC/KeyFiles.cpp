// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/KeyFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

namespace Kestrova {
namespace {

constexpr std::size_t kMaxRecordBytes = 64 * 1024;

bool IsPlainFileNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

std::string EncodeHost(std::string_view host) {
  std::string out;
  char escape[4];
  for (const char c : host) {
    if (IsPlainFileNameByte(static_cast<unsigned char>(c))) {
      out += c;
    } else {
      std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
      out += escape;
    }
  }
  return out;
}

bool WriteAll(int fd, silc::ByteView data) {
  while (!data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data = data.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// The whole record, or nullopt when it cannot be read; `missing` tells a record that does not exist.
std::optional<silc::Bytes> ReadRecord(const std::string& path, bool& missing) {
  missing = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    missing = errno == ENOENT;
    return std::nullopt;
  }
  silc::Bytes data;
  std::uint8_t buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || data.size() + static_cast<std::size_t>(got) > kMaxRecordBytes) break;
    data.insert(data.end(), buffer, buffer + got);
  }
  close(fd);
  if (got != 0) return std::nullopt;
  return data;
}

bool WriteRecord(const std::string& path, silc::ByteView key) {
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, key) && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (written && closed && rename(temporary.c_str(), path.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

}  // namespace

KeyPairPaths KeyPairIn(std::string_view directory) {
  const std::string base = std::string(directory) + "/KSS-SILC-Keys.";
  return {base + "pub", base + "prv"};
}

std::string ServerKeyPath(std::string_view directory, const silc::client::ServerAddress& server) {
  return std::string(directory) + "/KSS-SILC-Server." + EncodeHost(server.host) + "." + std::to_string(server.port) +
         ".pub";
}

ServerKeyCheck CheckServerKey(const std::string& path, silc::ByteView key) {
  bool missing = false;
  const auto recorded = ReadRecord(path, missing);
  if (recorded) {
    return std::equal(recorded->begin(), recorded->end(), key.begin(), key.end()) ? ServerKeyCheck::Matches
                                                                                  : ServerKeyCheck::Differs;
  }
  if (!missing) return ServerKeyCheck::Unreadable;
  return WriteRecord(path, key) ? ServerKeyCheck::Recorded : ServerKeyCheck::NotRecorded;
}

}  // namespace Kestrova
