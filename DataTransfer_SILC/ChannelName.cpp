// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/ChannelName.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

#include "silc/wire/NamePrep.h"
#include "silc/core/Hash.h"

namespace Kestrova {
namespace {

constexpr std::string_view kPrefix = "KSS-";
constexpr std::string_view kSuffix = "-main";
constexpr std::size_t kDigestDigits = 16;

std::string DigestText(std::string_view directory) {
  const silc::Bytes digest = silc::Hash::ByName("sha256")->Digest(silc::AsBytes(directory));
  std::string text;
  char pair[3];
  for (std::size_t i = 0; i < kDigestDigits / 2; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    text += pair;
  }
  return text;
}

// Cuts `name` to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string_view Prefix(std::string_view name, std::size_t bytes) {
  if (name.size() <= bytes) return name;
  while (bytes > 0 && (static_cast<unsigned char>(name[bytes]) & 0xC0) == 0x80) --bytes;
  return name.substr(0, bytes);
}

}  // namespace

// The digest of the directory keeps apart directories that shortening or the replacements would make alike
// ("/w/a b" and "/w/a_b").
std::string ChannelNameForDirectory(std::string_view directory) {
  const std::string stem = std::string(kPrefix) + std::string(directory);
  const std::string acceptable = silc::wire::ReplaceProhibitedCharacters(stem);
  if (acceptable == stem && stem.size() + kSuffix.size() <= kMaxChannelNameBytes) return stem + std::string(kSuffix);
  const std::size_t keep = kMaxChannelNameBytes - 1 - kDigestDigits - kSuffix.size();
  return std::string(Prefix(acceptable, keep)) + "-" + DigestText(directory) + std::string(kSuffix);
}

std::string DefaultChannelName() {
  char directory[PATH_MAX];
  const char* cwd = getcwd(directory, sizeof directory);
  return ChannelNameForDirectory(cwd != nullptr ? cwd : "");
}

}  // namespace Kestrova
