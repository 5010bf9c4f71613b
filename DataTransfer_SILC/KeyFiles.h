// SPDX-License-Identifier: Apache-2.0
// Where the component keeps its files in the host's key directory: its key pair and the keys of the servers
// it has connected to.
#pragma once

#include <string>
#include <string_view>

#include "silc/client/ServerAddress.h"

namespace Kestrova {

struct KeyPairPaths {
  std::string publicKey;   // directory + "/KSS-SILC-Keys.pub"
  std::string privateKey;  // directory + "/KSS-SILC-Keys.prv"
};

KeyPairPaths KeyPairIn(std::string_view directory);

// directory + "/KSS-SILC-Server." + host + "." + port + ".pub", the host written as silc::keys::ServerKeyRecordPath
// writes it; the record is kept by silc::keys::CheckServerKey.
std::string ServerKeyPath(std::string_view directory, const silc::client::ServerAddress& server);

}  // namespace Kestrova
