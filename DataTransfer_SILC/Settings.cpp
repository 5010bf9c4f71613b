// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/Settings.h"

#include <cstdlib>
#include <string>

#include "DataTransfer_SILC/Output.h"

namespace Kestrova {

std::optional<std::size_t> ParseMaxChunk(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  std::size_t value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(*c - '0');
    if (value > kLargestMaxChunkBytes) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return value;
}

InstallationSettings SettingsFrom(const char* server, const char* passphrase, const char* maxChunk) {
  InstallationSettings settings{kDefaultServer, "", ParseMaxChunk(maxChunk).value_or(kDefaultMaxChunkBytes)};
  if (server != nullptr && *server != '\0') settings.defaultServer = server;
  if (passphrase != nullptr) settings.keyPassphrase = passphrase;
  return settings;
}

const InstallationSettings& Installation() {
  static const InstallationSettings settings = [] {
    const char* maxChunk = std::getenv("KSS_SILC_MAX_CHUNK");
    if (maxChunk != nullptr && !ParseMaxChunk(maxChunk)) {
      WriteLine(stderr, {"MyBot: KSS_SILC_MAX_CHUNK=\"", maxChunk, "\" is not a number of bytes from 1 to ",
                         std::to_string(kLargestMaxChunkBytes), "; the largest chunk stays ",
                         std::to_string(kDefaultMaxChunkBytes), " bytes"});
    }
    return SettingsFrom(std::getenv("KSS_SILC_SERVER"), std::getenv("KSS_SILC_PASSPHRASE"), maxChunk);
  }();
  return settings;
}

}  // namespace Kestrova
