// SPDX-License-Identifier: Apache-2.0
// Installation settings of the component: built-in defaults that an installation overrides, without
// rebuilding, through environment variables read when the library is loaded.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace Kestrova {

struct InstallationSettings {
  std::string defaultServer;  // KSS_SILC_SERVER: "host", "host:port", "[v6-address]:port"
  std::string keyPassphrase;  // KSS_SILC_PASSPHRASE: passphrase of the private-key file, empty by default
  std::size_t maxChunkBytes;  // KSS_SILC_MAX_CHUNK: the largest chunk message sent or assembled, in bytes
  std::size_t maxQueueBytes;  // KSS_SILC_MAX_QUEUE: with reconnection, the chunk bytes that may wait while away
};

constexpr const char* kDefaultServer = "silc.silcnet.org";
constexpr std::size_t kDefaultMaxChunkBytes = 16 * 1024 * 1024;
constexpr std::size_t kLargestMaxChunkBytes = 1024 * 1024 * 1024;
constexpr std::size_t kDefaultMaxQueueBytes = 64 * 1024 * 1024;
constexpr std::size_t kLargestMaxQueueBytes = std::size_t{16} * 1024 * 1024 * 1024;

// Reads the environment on the first call and keeps the answer for the life of the library.
const InstallationSettings& Installation();

// The settings from the given variable values (null: not set). A largest chunk or queue that is not a number of
// bytes from 1 to its largest value leaves the default in place.
InstallationSettings SettingsFrom(const char* server, const char* passphrase, const char* maxChunk,
                                  const char* maxQueue = nullptr);

// A KSS_SILC_MAX_CHUNK or KSS_SILC_MAX_QUEUE value: decimal digits only, from 1 to largest.
std::optional<std::size_t> ParseByteCount(const char* text, std::size_t largest);

}  // namespace Kestrova
