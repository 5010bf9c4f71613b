#include "host/Options.h"

#include <charconv>
#include <string_view>

namespace Kestrova::host {
namespace {

constexpr int kMaxCount = 1000000;

std::optional<int> ParseCount(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 0 || value > kMaxCount) return std::nullopt;
  return value;
}

bool TakesValue(std::string_view name) {
  return name == "--server" || name == "--channel" || name == "--key-dir" || name == "--rounds" ||
         name == "--timeout";
}

// Applies one option that takes a value.
std::optional<UsageError> Apply(std::string_view name, const char* value, Options& options) {
  if (name == "--server") options.server = value;
  if (name == "--channel") options.channel = value;
  if (name == "--key-dir") options.keyDirectory = value;
  if (name == "--rounds" || name == "--timeout") {
    const auto count = ParseCount(value);
    if (!count) {
      return UsageError{std::string(name) + " needs a whole number from 0 to 1000000, not \"" + std::string(value) + "\""};
    }
    (name == "--rounds" ? options.rounds : options.timeoutSeconds) = *count;
  }
  return std::nullopt;
}

}  // namespace

const char* UsageText() {
  return "Usage: kss-host [options] MODULE\n"
         "Loads the transfer plug-in MODULE (a path, e.g. build/DataTransfer_SILC/DataTransfer_SILC.so),\n"
         "configures it and prints its faces and names, then drives its scheduling face until its channel\n"
         "is joined, its session fails or ends, or the rounds or the time run out, printing its progress.\n"
         "\n"
         "Options:\n"
         "  --server HOST[:PORT]  SILC server (\"[v6-address]:PORT\" for IPv6; port 706 when none is given)\n"
         "  --channel NAME        channel to join (default: named after the working directory)\n"
         "  --key-dir DIR         directory of the key-pair files (default: ~/.kss-host, created owner-only)\n"
         "  --rounds N            drive at most N scheduling rounds (default: until settled; 0: none)\n"
         "  --timeout SECONDS     drive at most SECONDS (default 10)\n"
         "  --help                show this text\n"
         "\n"
         "Exit status: 0 joined (or not driven), 1 not joined (bring-up or connection failed, session ended, time out),\n"
         "2 bad command line, 3 the module or its GetComponentInfo could not be loaded,\n"
         "4 the key directory is unusable.\n";
}

std::variant<Options, UsageError> ParseOptions(int argc, const char* const* argv) {
  Options options;
  bool haveModule = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return options;
    }
    if (arg.size() > 1 && arg.front() == '-') {
      if (!TakesValue(arg)) return UsageError{"unknown option " + std::string(arg)};
      if (i + 1 >= argc) return UsageError{std::string(arg) + " needs a value"};
      if (auto error = Apply(arg, argv[++i], options)) return *error;
      continue;
    }
    if (haveModule) return UsageError{"more than one module given: " + std::string(arg)};
    options.module = arg;
    haveModule = true;
  }
  if (!haveModule) return UsageError{"no module given"};
  return options;
}

}  // namespace Kestrova::host
