// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/KeyFiles.h"

#include "silc/keys/ServerKeyRecord.h"

namespace Kestrova {

KeyPairPaths KeyPairIn(std::string_view directory) {
  const std::string base = std::string(directory) + "/KSS-SILC-Keys.";
  return {base + "pub", base + "prv"};
}

std::string ServerKeyPath(std::string_view directory, const silc::client::ServerAddress& server) {
  return silc::keys::ServerKeyRecordPath(directory, "KSS-SILC-Server.", server.host, server.port);
}

}  // namespace Kestrova
