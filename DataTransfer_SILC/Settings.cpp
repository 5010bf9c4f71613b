// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/Settings.h"

#include <cstdlib>
#include <string>

#include "DataTransfer_SILC/Output.h"

namespace Kestrova {

std::optional<std::size_t> ParseByteCount(const char* text, std::size_t largest) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  std::size_t value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(*c - '0');
    if (value > largest) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return value;
}

InstallationSettings SettingsFrom(const char* server, const char* passphrase, const char* maxChunk,
                                  const char* maxQueue) {
  InstallationSettings settings{kDefaultServer, "",
                                ParseByteCount(maxChunk, kLargestMaxChunkBytes).value_or(kDefaultMaxChunkBytes),
                                ParseByteCount(maxQueue, kLargestMaxQueueBytes).value_or(kDefaultMaxQueueBytes)};
  if (server != nullptr && *server != '\0') settings.defaultServer = server;
  if (passphrase != nullptr) settings.keyPassphrase = passphrase;
  return settings;
}

const InstallationSettings& Installation() {
  static const InstallationSettings settings = [] {
    const struct {
      const char* name;
      std::size_t largest, fallback;
      const char* what;
    } limits[] = {{"KSS_SILC_MAX_CHUNK", kLargestMaxChunkBytes, kDefaultMaxChunkBytes, "the largest chunk"},
                  {"KSS_SILC_MAX_QUEUE", kLargestMaxQueueBytes, kDefaultMaxQueueBytes, "what may wait while away"}};
    for (const auto& limit : limits) {
      const char* value = std::getenv(limit.name);
      if (value != nullptr && !ParseByteCount(value, limit.largest))
        WriteLine(stderr, {"MyBot: ", limit.name, "=\"", value, "\" is not a number of bytes from 1 to ",
                           std::to_string(limit.largest), "; ", limit.what, " stays ", std::to_string(limit.fallback),
                           " bytes"});
    }
    return SettingsFrom(std::getenv("KSS_SILC_SERVER"), std::getenv("KSS_SILC_PASSPHRASE"),
                        std::getenv("KSS_SILC_MAX_CHUNK"), std::getenv("KSS_SILC_MAX_QUEUE"));
  }();
  return settings;
}

}  // namespace Kestrova
