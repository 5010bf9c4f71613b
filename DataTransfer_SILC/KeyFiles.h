// SPDX-License-Identifier: Apache-2.0
// Where the component keeps its files in the host's key directory: its key pair and the keys of the servers
// it has connected to.
#pragma once

#include <string>
#include <string_view>

#include "silc/client/ServerAddress.h"
#include "silc/core/Bytes.h"

namespace Kestrova {

struct KeyPairPaths {
  std::string publicKey;   // directory + "/KSS-SILC-Keys.pub"
  std::string privateKey;  // directory + "/KSS-SILC-Keys.prv"
};

KeyPairPaths KeyPairIn(std::string_view directory);

// directory + "/KSS-SILC-Server." + host + "." + port + ".pub", with every byte of the host other than letters,
// digits, "-" and "." written as "%XX", so that each server has a file of its own and no host text can name a
// file elsewhere.
std::string ServerKeyPath(std::string_view directory, const silc::client::ServerAddress& server);

enum class ServerKeyCheck {
  Recorded,     // no key was recorded for the server: the presented one now is
  Matches,      // the recorded key is the presented one, byte for byte
  Differs,      // a different key is recorded
  NotRecorded,  // no key was recorded and the presented one could not be written
  Unreadable,   // a record exists but cannot be read (or is larger than any key)
};

// Compares `key` with the key recorded in `path`, recording it when there is none. A new record is written to
// a temporary file beside it and renamed into place, so a record is never seen half written.
ServerKeyCheck CheckServerKey(const std::string& path, silc::ByteView key);

}  // namespace Kestrova
