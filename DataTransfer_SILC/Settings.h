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
};

constexpr const char* kDefaultServer = "silc.silcnet.org";
constexpr std::size_t kDefaultMaxChunkBytes = 16 * 1024 * 1024;
constexpr std::size_t kLargestMaxChunkBytes = 1024 * 1024 * 1024;

// Reads the environment on the first call and keeps the answer for the life of the library.
const InstallationSettings& Installation();

// The settings from the given variable values (null: not set). A largest chunk that is not a number of bytes
// from 1 to kLargestMaxChunkBytes leaves the default in place.
InstallationSettings SettingsFrom(const char* server, const char* passphrase, const char* maxChunk);

// A KSS_SILC_MAX_CHUNK value: decimal digits only, from 1 to kLargestMaxChunkBytes.
std::optional<std::size_t> ParseMaxChunk(const char* text);

}  // namespace Kestrova
