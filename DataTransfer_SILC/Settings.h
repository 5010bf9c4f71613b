// Installation settings of the component: built-in defaults that an installation overrides, without
// rebuilding, through environment variables read when the library is loaded.
#pragma once

#include <string>

namespace Kestrova {

struct InstallationSettings {
  std::string defaultServer;  // KSS_SILC_SERVER: "host", "host:port", "[v6-address]:port"
  std::string keyPassphrase;  // KSS_SILC_PASSPHRASE: passphrase of the private-key file, empty by default
};

constexpr const char* kDefaultServer = "silc.silcnet.org";

// Reads the environment on the first call and keeps the answer for the life of the library.
const InstallationSettings& Installation();

// The settings from the given variable values (null: not set).
InstallationSettings SettingsFrom(const char* server, const char* passphrase);

}  // namespace Kestrova
