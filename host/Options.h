// The command line of kss-host.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace Kestrova::host {

struct Options {
  std::string module;                  // path of the plug-in module to load
  std::optional<std::string> server;   // --server: "host", "host:port" or "[v6-address]:port"
  std::optional<std::string> channel;  // --channel
  std::optional<std::string> keyDirectory;  // --key-dir; the per-user default when absent
  int rounds = -1;                     // --rounds: most scheduling rounds to drive; -1 no limit, 0 none
  int timeoutSeconds = 10;             // --timeout: most seconds to drive
  bool help = false;
};

struct UsageError {
  std::string message;
};

// Reads argv[1..]. --help wins over everything after it.
std::variant<Options, UsageError> ParseOptions(int argc, const char* const* argv);

// The --help text.
const char* UsageText();

}  // namespace Kestrova::host
