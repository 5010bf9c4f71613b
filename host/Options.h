// SPDX-License-Identifier: Apache-2.0
// The command line of kss-host.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <kestrova/KUID.h>

namespace Kestrova::host {

struct Options {
  std::string module;                  // path of the plug-in module to load
  std::optional<std::string> server;   // --server: "host", "host:port" or "[v6-address]:port"
  std::vector<std::string> fallbackServers;  // the --server options after the first, tried in turn after it
  bool reconnect = false;              // --reconnect: the plug-in comes back after any loss
  std::optional<std::string> channel;  // --channel
  std::optional<std::string> nickname;  // --nick
  std::optional<std::string> keyDirectory;  // --key-dir; the per-user default when absent
  std::optional<std::string> channelSecretFile;  // --channel-secret-file: the private channel's shared secret
  std::optional<std::string> serverPassphraseFile;  // --server-passphrase-file: for a server that asks for one
  int rounds = -1;                     // --rounds: most scheduling rounds to drive; -1 no limit, 0 none
  int timeoutSeconds = 10;             // --timeout: most seconds to drive
  std::vector<KUID> subscriptions;     // --subscribe: chunk kinds to print (repeatable)
  std::vector<std::string> sendFiles;  // --send: chunk files to send once joined; "-": one chunk per input line
  int rate = 0;                        // --rate: --send chunks sent per second; 0: all at once
  bool echo = false;                   // --echo: send every received chunk back
  bool sign = false;                   // --sign: the plug-in signs every chunk it sends
  std::optional<std::string> trustedKeys;  // --trusted-keys: accept only chunks signed by the keys in this directory
  int count = -1;                      // --count: end after this many received chunks; -1: do not wait for any
  bool help = false;
  bool version = false;
};

struct UsageError {
  std::string message;
};

// Reads argv[1..]. --help and --version win over everything after them.
std::variant<Options, UsageError> ParseOptions(int argc, const char* const* argv);

// The --help text.
std::string UsageText();

// The --version text.
std::string VersionText();

}  // namespace Kestrova::host
