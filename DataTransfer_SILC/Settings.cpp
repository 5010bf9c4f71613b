#include "DataTransfer_SILC/Settings.h"

#include <cstdlib>

namespace Kestrova {

InstallationSettings SettingsFrom(const char* server, const char* passphrase) {
  InstallationSettings settings{kDefaultServer, ""};
  if (server != nullptr && *server != '\0') settings.defaultServer = server;
  if (passphrase != nullptr) settings.keyPassphrase = passphrase;
  return settings;
}

const InstallationSettings& Installation() {
  static const InstallationSettings settings =
      SettingsFrom(std::getenv("KSS_SILC_SERVER"), std::getenv("KSS_SILC_PASSPHRASE"));
  return settings;
}

}  // namespace Kestrova
