// SPDX-License-Identifier: Apache-2.0
#include "silc/cli/Options.h"

#include <limits>

#include "cmdline/CommandLine.h"
#include "kss/Version.h"
#include "silc/client/ServerAddress.h"
#include "silc/wire/NamePrep.h"

namespace silc::cli {

namespace {

using Option = kss::cmdline::Option<Options>;
using Outcome = std::optional<std::string>;
using kss::cmdline::NumberInto;
using kss::cmdline::TextInto;

// A line to send: plain, with the data flag, or the bytes of a file with the data flag.
auto LineInto(bool data, bool fromFile) {
  return [data, fromFile](Options& o, const std::string& text) -> Outcome {
    o.lines.push_back({text, data, fromFile});
    return std::nullopt;
  };
}

// Every option, in the order --help lists them.
const std::vector<Option>& Table() {
  static const std::vector<Option> table = {
      {.name = "server", .value = "HOST[:PORT]",
       .help = "SILC server (port 706 unless given; [IPv6]:PORT for IPv6 addresses)",
       .apply = [](Options& o, const std::string& text) -> Outcome {
         auto server = client::ParseServerAddress(text);
         if (!server) return "'" + text + "' is no server: give HOST, HOST:PORT or [ADDRESS]:PORT";
         o.server = std::move(*server);
         return std::nullopt;
       }},
      {.name = "channel", .value = "NAME", .help = "channel to join (at most 256 bytes)",
       .apply = [](Options& o, const std::string& text) -> Outcome {
         if (text.size() > wire::kMaxChannelNameBytes)
           return "a name of " + std::to_string(text.size()) + " bytes is longer than the " +
                  std::to_string(wire::kMaxChannelNameBytes) + " bytes a SILC channel name may hold";
         o.channel = text;
         return std::nullopt;
       }},
      {.name = "key-dir", .value = "DIR",
       .help = "where the key pair and the keys of the servers met are kept (default $HOME/.silc)",
       .apply = TextInto(&Options::keyDir)},
      {.name = "nick", .value = "NAME",
       .help = "nickname (default: the user name); servers refuse spaces, control and symbol\n"
               "characters, ! * , ? @, and names over 128 bytes; when every client ID of the\n"
               "name is in use on the server (256 clients of one name), a short suffix is added",
       .apply = [](Options& o, const std::string& text) -> Outcome {
         if (!text.empty()) {  // empty: the user name, as without --nick
           if (auto problem = NicknameProblem(text)) return problem;
         }
         o.nick = text;
         return std::nullopt;
       }},
      {.name = "send", .value = "TEXT", .help = "send TEXT on the channel once joined (repeatable)",
       .apply = LineInto(false, false)},
      {.name = "data", .value = "TEXT", .help = "send TEXT with the data flag (repeatable)",
       .apply = LineInto(true, false)},
      {.name = "data-file", .value = "FILE",
       .help = "send the bytes of FILE (a MIME entity) with the data flag, as message/partial\n"
               "fragments when longer than one message (repeatable)",
       .apply = LineInto(true, true)},
      {.name = "sign", .help = "sign the lines sent, on the channel and private, with the key pair",
       .flag = &Options::sign},
      {.name = "reconnect",
       .help = "stay on the channel: after any loss connect and join again, with back-off;\n"
               "lines wait meanwhile",
       .flag = &Options::reconnect},
      {.name = "channel-secret-file", .value = "FILE",
       .help = "keep the channel private: send and read only under the channel private key made\n"
               "from the secret in FILE (without its final line end), setting the channel's\n"
               "private-key mode when we may; nothing is sent while the channel lacks it",
       .apply = TextInto(&Options::channelSecretFile)},
      {.name = "server-passphrase-file", .value = "FILE",
       .help = "authenticate with the passphrase in FILE (without its final line end) when the\n"
               "server asks for one; a server that asks for a public key gets a signature made\n"
               "with the key pair in the key directory",
       .apply = TextInto(&Options::serverPassphraseFile)},
      {.name = "count", .value = "N", .help = "wait for N channel messages before leaving",
       .apply = NumberInto(&Options::count, 0, std::numeric_limits<unsigned>::max())},
      {.name = "timeout", .value = "SECONDS",
       .help = "give up after SECONDS (default 30; none when the lines come from a terminal)",
       .apply = NumberInto(&Options::timeoutSeconds, 1, std::numeric_limits<unsigned>::max())},
      {.name = "help", .letter = 'h', .help = "show this text and exit", .flag = &Options::help, .endsParsing = true},
      {.name = "version", .help = "show the version and exit", .flag = &Options::version, .endsParsing = true},
  };
  return table;
}

}  // namespace

std::optional<std::string> NicknameProblem(std::string_view text) {
  if (wire::PrepareIdentifier(text)) return std::nullopt;
  return "'" + std::string(text) +
         "' is not a nickname servers accept (no spaces, control or symbol characters, ! * , ? @ or unassigned "
         "characters; at most 128 bytes)";
}

std::string UsageText() {
  return "Usage: silc-client --server HOST[:PORT] [OPTION]...\n"
         "Connects to a SILC server, joins a channel, sends lines and prints each channel message that arrives as a\n"
         "line \"<nick> text\", each private message as \"*nick* text\", and the channel's members on joining.\n"
         "\n"
         "Without --send, --data and --data-file it sends the lines of standard input, each as it is read (a line\n"
         "longer than 32 KiB in pieces), until the input ends; reading a terminal it has no time limit. These\n"
         "lines are commands:\n"
         "  /nick NAME      take another nickname\n"
         "  /msg NICK TEXT  send TEXT to NICK alone\n"
         "  /names          show the channel's members (\"@\" marks operators)\n"
         "  /quit [TEXT]    leave, with TEXT for the others\n"
         "A line that begins with \"//\" is sent without its first \"/\".\n"
         "\n"
         "The key of each server is recorded in the key directory on first contact; a server that later presents\n"
         "another key is refused, with both fingerprints.\n"
         "\n"
         "Options:\n" +
         kss::cmdline::HelpText(Table()) +
         "\n"
         "Exit status:\n"
         "  0  done, or after --help or --version\n"
         "  1  not connected (a changed server key among the causes)\n"
         "  2  bad command line, or a --data-file or --channel-secret-file that cannot be read\n"
         "  3  not joined\n"
         "  4  fewer messages than --count\n"
         "  5  some lines were not sent (a line on standard error says how many and why)\n";
}

std::string VersionText() { return std::string("silc-client ") + kss::kVersion + "\n"; }

Result<Options> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  auto operands = kss::cmdline::ParseInto(Table(), args, options);
  if (auto* error = std::get_if<std::string>(&operands)) return Error{std::move(*error)};
  if (options.help || options.version) return options;
  if (const auto& extra = std::get<std::vector<std::string>>(operands); !extra.empty())
    return Error{"unexpected argument '" + extra.front() + "'"};
  if (options.server.host.empty()) return Error{"--server is required"};
  if (!options.lines.empty() && options.channel.empty())
    return Error{"--send, --data and --data-file need --channel"};
  if (options.count > 0 && options.channel.empty()) return Error{"--count needs --channel"};
  if (!options.channelSecretFile.empty() && options.channel.empty())
    return Error{"--channel-secret-file needs --channel"};
  return options;
}

}  // namespace silc::cli
