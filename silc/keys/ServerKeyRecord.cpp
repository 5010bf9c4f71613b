// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/ServerKeyRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "silc/core/Hash.h"
#include "silc/keys/FileIo.h"
#include "silc/keys/PublicKey.h"

namespace silc::keys {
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

// The whole record, or nullopt when it cannot be read; `missing` tells a record that does not exist.
std::optional<Bytes> ReadRecord(const std::string& path, bool& missing) {
  missing = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    missing = errno == ENOENT;
    return std::nullopt;
  }
  Bytes data;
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

}  // namespace

std::string ServerKeyRecordPath(std::string_view directory, std::string_view prefix, std::string_view host,
                                std::uint16_t port) {
  return std::string(directory) + "/" + std::string(prefix) + EncodeHost(host) + "." + std::to_string(port) + ".pub";
}

ServerKeyOutcome CheckServerKey(const std::string& path, ByteView key) {
  bool missing = false;
  auto recorded = ReadRecord(path, missing);
  if (recorded) {
    if (std::ranges::equal(*recorded, key)) return {ServerKeyCheck::Matches, {}};
    return {ServerKeyCheck::Differs, std::move(*recorded)};
  }
  if (!missing) return {ServerKeyCheck::Unreadable, {}};
  return {WriteFileAtomically(path, key, 0600) ? ServerKeyCheck::Recorded : ServerKeyCheck::NotRecorded, {}};
}

std::string BlobFingerprintText(ByteView blob) { return FingerprintText(Hash::ByName("sha1")->Digest(blob)); }

}  // namespace silc::keys
