// SPDX-License-Identifier: Apache-2.0
// Command-line options of silc-client.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "silc/client/ServerAddress.h"
#include "silc/core/Result.h"

namespace silc::cli {

struct OutgoingLine {
  std::string text;
  bool data = false;      // sent with the data flag
  bool fromFile = false;  // text names a file whose bytes are sent with the data flag, in fragments if need be
};

struct Options {
  client::ServerAddress server{"", client::kSilcPort};
  std::string channel;
  std::string keyDir;
  std::string nick;
  std::vector<OutgoingLine> lines;
  unsigned count = 0;
  std::optional<unsigned> timeoutSeconds;  // --timeout; without it 30 s, or no limit when reading a terminal
  bool sign = false;  // the lines sent, on the channel and private, go out signed with the key pair
  std::string channelSecretFile;  // the channel is private, under the key made from this file's secret
  std::string serverPassphraseFile;  // authenticate with this file's passphrase when the server asks for one
  bool reconnect = false;  // stay on the channel: connect and join again after any loss
  bool help = false;
  bool version = false;
};

// Why servers would refuse text as a nickname, for people; nothing when they take it.
std::optional<std::string> NicknameProblem(std::string_view text);

// Reads argv[1..]; a bad option or value, a nickname that servers refuse among them, gives an error naming it.
// --help and --version end the parsing.
Result<Options> ParseOptions(const std::vector<std::string>& args);

// The --help text.
std::string UsageText();

// The --version text.
std::string VersionText();

}  // namespace silc::cli
