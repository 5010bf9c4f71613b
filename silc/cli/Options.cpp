// SPDX-License-Identifier: Apache-2.0
#include "silc/cli/Options.h"

#include <charconv>

#include "kss/Version.h"
#include "silc/wire/NamePrep.h"

namespace silc::cli {

const char* const kUsage =
    "Usage: silc-client --server HOST[:PORT] [OPTION]...\n"
    "Connects to a SILC server, joins a channel, sends lines and prints each channel message that arrives as a\n"
    "line \"<nick> text\".\n"
    "\n"
    "Options:\n"
    "  --server HOST[:PORT]  SILC server (port 706 unless given; [IPv6]:PORT for IPv6 addresses)\n"
    "  --channel NAME        channel to join (at most 256 bytes)\n"
    "  --key-dir DIR         where the key pair is kept (default $HOME/.silc)\n"
    "  --nick NAME           nickname (default: the user name)\n"
    "  --send TEXT           send TEXT on the channel once joined (repeatable)\n"
    "  --data TEXT           send TEXT with the data flag (repeatable)\n"
    "  --data-file FILE      send the bytes of FILE (a MIME entity) with the data flag, as message/partial\n"
    "                        fragments when longer than one message (repeatable)\n"
    "  --sign                sign the --send lines with the key pair\n"
    "  --channel-secret-file FILE\n"
    "                        keep the channel private: send and read only under the channel private key made\n"
    "                        from the secret in FILE (without its final line end), setting the channel's\n"
    "                        private-key mode when we may; nothing is sent while the channel lacks it\n"
    "  --server-passphrase-file FILE\n"
    "                        authenticate with the passphrase in FILE (without its final line end) when the\n"
    "                        server asks for one; a server that asks for a public key gets a signature made\n"
    "                        with the key pair in the key directory\n"
    "  --count N             wait for N channel messages before leaving\n"
    "  --timeout SECONDS     give up after SECONDS (default 30)\n"
    "  --help                show this text and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  done, or after --help or --version\n"
    "  1  bad command line\n"
    "  2  not connected\n"
    "  3  not joined\n"
    "  4  fewer messages than --count\n"
    "  5  some lines were not sent: the server did not take them before the connection ended\n";

std::string VersionText() { return std::string("silc-client ") + kss::kVersion + "\n"; }

namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

Status ParsePort(const std::string& text, std::uint16_t& port) {
  if (!ParseNumber(text, port) || port == 0) return Error{"bad port: " + text};
  return Done{};
}

}  // namespace

Status ParseServer(const std::string& text, std::string& host, std::uint16_t& port) {
  if (text.empty()) return Error{"empty server"};
  if (text.front() == '[') {
    std::size_t close = text.find(']');
    if (close == std::string::npos || close == 1) return Error{"bad server: " + text};
    host = text.substr(1, close - 1);
    if (close + 1 == text.size()) return Done{};
    if (text[close + 1] != ':') return Error{"bad server: " + text};
    return ParsePort(text.substr(close + 2), port);
  }
  std::size_t colon = text.find(':');
  if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
    host = text;
    return Done{};
  }
  host = text.substr(0, colon);
  if (host.empty()) return Error{"bad server: " + text};
  return ParsePort(text.substr(colon + 1), port);
}

Result<Options> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    if (name == "--version") {
      options.version = true;
      continue;
    }
    if (name == "--sign") {
      options.sign = true;
      continue;
    }
    if (i + 1 >= args.size()) return Error{"unknown option or missing value: " + name};
    const std::string& value = args[++i];
    if (name == "--server") {
      if (Status ok = ParseServer(value, options.host, options.port); !ok) return ok.TakeError();
    } else if (name == "--channel") {
      if (value.size() > wire::kMaxChannelNameBytes)
        return Error{"--channel: a name of " + std::to_string(value.size()) + " bytes is longer than the " +
                     std::to_string(wire::kMaxChannelNameBytes) + " bytes a SILC channel name may hold"};
      options.channel = value;
    } else if (name == "--key-dir") {
      options.keyDir = value;
    } else if (name == "--channel-secret-file") {
      options.channelSecretFile = value;
    } else if (name == "--server-passphrase-file") {
      options.serverPassphraseFile = value;
    } else if (name == "--nick") {
      options.nick = value;
    } else if (name == "--send" || name == "--data" || name == "--data-file") {
      options.lines.push_back({value, name != "--send", name == "--data-file"});
    } else if (name == "--count") {
      if (!ParseNumber(value, options.count)) return Error{"bad --count: " + value};
    } else if (name == "--timeout") {
      if (!ParseNumber(value, options.timeoutSeconds) || options.timeoutSeconds == 0)
        return Error{"bad --timeout: " + value};
    } else {
      return Error{"unknown option: " + name};
    }
  }
  if (options.help || options.version) return options;
  if (options.host.empty()) return Error{"--server is required"};
  if (!options.lines.empty() && options.channel.empty())
    return Error{"--send, --data and --data-file need --channel"};
  if (options.count > 0 && options.channel.empty()) return Error{"--count needs --channel"};
  if (!options.channelSecretFile.empty() && options.channel.empty())
    return Error{"--channel-secret-file needs --channel"};
  return options;
}

}  // namespace silc::cli
