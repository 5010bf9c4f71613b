// SPDX-License-Identifier: Apache-2.0
// Command-line settings of the local server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "silc/core/Result.h"

namespace silc::server {

struct Options {
  std::string address = "127.0.0.1";
  std::uint16_t port = 706;
  std::string publicKeyFile = "silc-local-server.pub";
  std::string privateKeyFile = "silc-local-server.prv";
  std::string serverName;  // empty: the host name
  std::string motd;        // text of the message of the day, from --motd or --motd-file
  std::string readyFile;
  std::string passphraseFile;  // clients authenticate with the passphrase in this file
  std::string allowedKeysDir;  // clients authenticate with one of the SILC public keys in this directory
  std::size_t maxConnections = 256;
  unsigned handshakeTimeoutSecs = 30;
  unsigned idleTimeoutSecs = 0;  // 0: idle clients stay connected
  unsigned heartbeatSecs = 300;
  bool verbose = false;
  bool help = false;
  bool version = false;
};

// Parses argv[1..], and the --config file when one is given; a bad option, value or line gives an error naming
// it. --help and --version end the parsing.
Result<Options> ParseOptions(const std::vector<std::string>& args);

// The --help text.
std::string UsageText();

// The --version text.
std::string VersionText();

}  // namespace silc::server
