// SPDX-License-Identifier: Apache-2.0
#include "host/Options.h"

#include <charconv>
#include <string_view>

#include "kss/Version.h"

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
  for (std::string_view known : {"--server", "--channel", "--key-dir", "--rounds", "--timeout", "--count",
                                 "--subscribe", "--send", "--channel-secret-file", "--server-passphrase-file",
                                 "--trusted-keys"}) {
    if (name == known) return true;
  }
  return false;
}

// Applies one option that takes a value.
std::optional<UsageError> Apply(std::string_view name, const char* value, Options& options) {
  if (name == "--server") options.server = value;
  if (name == "--channel") options.channel = value;
  if (name == "--key-dir") options.keyDirectory = value;
  if (name == "--trusted-keys") options.trustedKeys = value;
  if (name == "--channel-secret-file") options.channelSecretFile = value;
  if (name == "--server-passphrase-file") options.serverPassphraseFile = value;
  if (name == "--send") options.sendFiles.emplace_back(value);
  if (name == "--subscribe") {
    KUID id{};
    if (ParseKUID(value, id) != KUID_OK) {
      return UsageError{"--subscribe needs a KUID such as {9A998734-9DD7-48D0-AF93-DF84B70AEF3E}, not \"" +
                        std::string(value) + "\""};
    }
    options.subscriptions.push_back(id);
  }
  if (name == "--rounds" || name == "--timeout" || name == "--count") {
    const auto count = ParseCount(value);
    if (!count) {
      return UsageError{std::string(name) + " needs a whole number from 0 to 1000000, not \"" + std::string(value) + "\""};
    }
    (name == "--rounds" ? options.rounds : name == "--count" ? options.count : options.timeoutSeconds) = *count;
  }
  return std::nullopt;
}

}  // namespace

std::string VersionText() { return std::string("kss-host ") + kss::kVersion + "\n"; }

const char* UsageText() {
  return "Usage: kss-host [options] MODULE\n"
         "Loads the transfer plug-in MODULE (a path, e.g. build/DataTransfer_SILC/DataTransfer_SILC.so),\n"
         "configures it and prints its faces and names, then drives its scheduling face until its channel\n"
         "is joined, its session fails or ends, or the rounds or the time run out, printing its progress;\n"
         "once joined it sends the --send chunks and waits for --count chunks, then stops the object.\n"
         "\n"
         "Options:\n"
         "  --server HOST[:PORT]  SILC server (\"[v6-address]:PORT\" for IPv6; port 706 when none is given)\n"
         "  --channel NAME        channel to join (default: named after the working directory)\n"
         "  --key-dir DIR         directory of the key-pair files (default: ~/.kss-host, created owner-only)\n"
         "  --channel-secret-file FILE\n"
         "                        make the channel private: chunks travel only under the key made from the\n"
         "                        secret in FILE (without its final line end), which the servers never learn\n"
         "  --server-passphrase-file FILE\n"
         "                        authenticate with the passphrase in FILE (without its final line end) when\n"
         "                        the server asks for one; a server that asks for a public key gets a\n"
         "                        signature made with the key pair in the key directory\n"
         "  --rounds N            drive at most N scheduling rounds (default: until settled; 0: none)\n"
         "  --timeout SECONDS     drive at most SECONDS (default 10)\n"
         "  --subscribe KUID      print every received chunk of this kind, one line each (repeatable)\n"
         "  --send FILE           send the chunk in FILE once joined (repeatable; \"-\": each line of standard\n"
         "                        input is a chunk)\n"
         "  --echo                send every received chunk back\n"
         "  --sign                sign every chunk sent, with the key pair (its public key goes along)\n"
         "  --trusted-keys DIR    accept only chunks signed by one of the SILC public-key files in DIR\n"
         "                        (read when the session starts); other chunks are dropped\n"
         "  --count N             after joining, wait until N chunks were received\n"
         "  --help                show this text and exit\n"
         "  --version             show the version and exit\n"
         "\n"
         "Exit status:\n"
         "  0  joined, got the --count chunks and every chunk sent reached the server (or not driven), or\n"
         "     after --help or --version\n"
         "  1  not joined, or fewer chunks in time\n"
         "  2  bad command line or chunk file\n"
         "  3  the module or its GetComponentInfo could not be loaded\n"
         "  4  the key directory is unusable\n"
         "  5  chunks it sent did not reach the server before it stopped\n";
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
    if (arg == "--version") {
      options.version = true;
      return options;
    }
    if (arg == "--echo" || arg == "--sign") {
      (arg == "--echo" ? options.echo : options.sign) = true;
      continue;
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
