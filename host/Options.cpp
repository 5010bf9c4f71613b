// SPDX-License-Identifier: Apache-2.0
#include "host/Options.h"

#include "cmdline/CommandLine.h"
#include "kss/Version.h"

namespace Kestrova::host {
namespace {

using Option = kss::cmdline::Option<Options>;
using Outcome = std::optional<std::string>;
using kss::cmdline::NumberInto;
using kss::cmdline::TextInto;

constexpr unsigned long kMaxCount = 1000000;

// Every option, in the order --help lists them.
const std::vector<Option>& Table() {
  static const std::vector<Option> table = {
      {.name = "server", .value = "HOST[:PORT]",
       .help = "SILC server (\"[v6-address]:PORT\" for IPv6; port 706 when none is given);\n"
               "given again, the servers after the first are tried in turn when one cannot\n"
               "be reached",
       .apply = [](Options& o, const std::string& text) -> Outcome {
         (o.server ? o.fallbackServers.emplace_back(text) : o.server.emplace(text));
         return std::nullopt;
       }},
      {.name = "reconnect",
       .help = "stay on the channel: after any loss connect and join again, with back-off;\n"
               "chunks wait meanwhile",
       .flag = &Options::reconnect},
      {.name = "channel", .value = "NAME", .help = "channel to join (default: named after the working directory)",
       .apply = TextInto(&Options::channel)},
      {.name = "nick", .value = "NAME",
       .help = "nickname to register with (default: the user name); when every client ID of\n"
               "it is in use on the server (256 clients of one name), a short suffix is added",
       .apply = TextInto(&Options::nickname)},
      {.name = "key-dir", .value = "DIR",
       .help = "directory of the key-pair files (default: ~/.kss-host, created owner-only)",
       .apply = TextInto(&Options::keyDirectory)},
      {.name = "channel-secret-file", .value = "FILE",
       .help = "make the channel private: chunks travel only under the key made from the\n"
               "secret in FILE (without its final line end), which the servers never learn",
       .apply = TextInto(&Options::channelSecretFile)},
      {.name = "server-passphrase-file", .value = "FILE",
       .help = "authenticate with the passphrase in FILE (without its final line end) when\n"
               "the server asks for one; a server that asks for a public key gets a\n"
               "signature made with the key pair in the key directory",
       .apply = TextInto(&Options::serverPassphraseFile)},
      {.name = "rounds", .value = "N", .help = "drive at most N scheduling rounds (default: until settled; 0: none)",
       .apply = NumberInto(&Options::rounds, 0, kMaxCount)},
      {.name = "timeout", .value = "SECONDS", .help = "drive at most SECONDS (default 10)",
       .apply = NumberInto(&Options::timeoutSeconds, 0, kMaxCount)},
      {.name = "subscribe", .value = "KUID", .help = "print every received chunk of this kind, one line each (repeatable)",
       .apply = [](Options& o, const std::string& text) -> Outcome {
         KUID id{};
         if (ParseKUID(text.c_str(), id) != KUID_OK)
           return "'" + text + "' is not a KUID such as {9A998734-9DD7-48D0-AF93-DF84B70AEF3E}";
         o.subscriptions.push_back(id);
         return std::nullopt;
       }},
      {.name = "send", .value = "FILE",
       .help = "send the chunk in FILE once joined (repeatable; \"-\": each line of standard\n"
               "input is a chunk)",
       .apply = [](Options& o, const std::string& text) -> Outcome {
         o.sendFiles.push_back(text);
         return std::nullopt;
       }},
      {.name = "rate", .value = "N",
       .help = "send the --send chunks at N per second from the join, not all at once",
       .apply = NumberInto(&Options::rate, 1, kMaxCount)},
      {.name = "echo", .help = "send every received chunk back", .flag = &Options::echo},
      {.name = "sign", .help = "sign every chunk sent, with the key pair (its public key goes along)",
       .flag = &Options::sign},
      {.name = "trusted-keys", .value = "DIR",
       .help = "accept only chunks signed by one of the SILC public-key files in DIR\n"
               "(read when the session starts); other chunks are dropped",
       .apply = TextInto(&Options::trustedKeys)},
      {.name = "count", .value = "N", .help = "after joining, wait until N chunks were received",
       .apply = NumberInto(&Options::count, 0, kMaxCount)},
      {.name = "help", .letter = 'h', .help = "show this text and exit", .flag = &Options::help, .endsParsing = true},
      {.name = "version", .help = "show the version and exit", .flag = &Options::version, .endsParsing = true},
  };
  return table;
}

}  // namespace

std::string VersionText() { return std::string("kss-host ") + kss::kVersion + "\n"; }

std::string UsageText() {
  return "Usage: kss-host [options] MODULE\n"
         "Loads the transfer plug-in MODULE (a path, e.g. build/DataTransfer_SILC/DataTransfer_SILC.so),\n"
         "configures it and prints its faces and names, then drives its scheduling face until its channel\n"
         "is joined, its session fails or ends, or the rounds or the time run out, printing its progress;\n"
         "once joined it sends the --send chunks (all at once, or at the --rate) and waits for --count\n"
         "chunks, then stops the object.\n"
         "\n"
         "Options:\n" +
         kss::cmdline::HelpText(Table()) +
         "\n"
         "Exit status:\n"
         "  0  joined, got the --count chunks and every chunk sent reached the server (or not driven), or\n"
         "     after --help or --version\n"
         "  1  not joined, or fewer chunks received in time, or (with --rate) not all sent in time\n"
         "  2  bad command line or chunk file\n"
         "  3  the module or its GetComponentInfo could not be loaded\n"
         "  4  the key directory is unusable\n"
         "  5  chunks it sent did not reach the server before it stopped\n";
}

std::variant<Options, UsageError> ParseOptions(int argc, const char* const* argv) {
  Options options;
  auto operands = kss::cmdline::ParseInto(Table(), std::vector<std::string>(argv + 1, argv + argc), options);
  if (auto* error = std::get_if<std::string>(&operands)) return UsageError{std::move(*error)};
  if (options.help || options.version) return options;
  const auto& modules = std::get<std::vector<std::string>>(operands);
  if (modules.empty()) return UsageError{"no module given"};
  if (modules.size() > 1) return UsageError{"more than one module given: " + modules[1]};
  options.module = modules[0];
  return options;
}

}  // namespace Kestrova::host
