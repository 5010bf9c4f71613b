// SPDX-License-Identifier: Apache-2.0
#include "server/Options.h"

#include <fstream>
#include <sstream>

#include "cmdline/CommandLine.h"
#include "kss/Version.h"
#include "server/ConfigFile.h"

namespace silc::server {
namespace {

using Option = kss::cmdline::Option<Options>;
using Outcome = std::optional<std::string>;
using kss::cmdline::NumberInto;
using kss::cmdline::TextInto;

Result<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read the message-of-the-day file '" + path + "'"};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr std::string_view kConfig = "config";

// Every option, in the order --help lists them. Each but --config, --help and --version is also a key of the
// configuration file.
const std::vector<Option>& Table() {
  static const std::vector<Option> table = {
      {.name = kConfig, .value = "FILE",
       .help = "read settings from FILE first: one \"key = value\" per\n"
               "line, the key being any option below without its \"--\"\n"
               "(verbose = yes|no), \"#\" starting a comment line; the\n"
               "command line overrides the file"},
      {.name = "listen", .value = "ADDRESS", .help = "IPv4 or IPv6 address to listen on (default 127.0.0.1)",
       .apply = TextInto(&Options::address)},
      {.name = "port", .value = "PORT",
       .help = "TCP port (default 706); 0 picks a free port, the\n"
               "listening line shows it",
       .apply = NumberInto(&Options::port, 0, 65535)},
      {.name = "public-key", .value = "FILE",
       .help = "public key file (default silc-local-server.pub in the\n"
               "working directory)",
       .apply = TextInto(&Options::publicKeyFile)},
      {.name = "private-key", .value = "FILE",
       .help = "private key file (default silc-local-server.prv in the\n"
               "working directory); both are created when neither exists",
       .apply = TextInto(&Options::privateKeyFile)},
      {.name = "server-name", .value = "NAME", .help = "name the server gives itself (default: the host name)",
       .apply = TextInto(&Options::serverName)},
      {.name = "motd", .value = "TEXT",
       .help = "message of the day: a MOTD notice to every client as it\n"
               "registers, and the answer to the MOTD command",
       .apply = TextInto(&Options::motd)},
      {.name = "motd-file", .value = "FILE", .help = "the message of the day from FILE",
       .apply = [](Options& o, const std::string& path) -> Outcome {
         auto text = ReadText(path);
         if (!text) return text.ErrorText();
         o.motd = *text;
         return std::nullopt;
       }},
      {.name = "ready-file", .value = "FILE",
       .help = "write the listening port to FILE once the server\n"
               "accepts connections",
       .apply = TextInto(&Options::readyFile)},
      {.name = "passphrase-file", .value = "FILE",
       .help = "admit clients that authenticate with the passphrase in\n"
               "FILE (without its final line end; keep FILE readable by\n"
               "the server only)",
       .apply = TextInto(&Options::passphraseFile)},
      {.name = "allowed-keys", .value = "DIR",
       .help = "admit clients whose public key is one of the SILC\n"
               "public-key files in DIR (any file names) and that sign\n"
               "with it",
       .apply = TextInto(&Options::allowedKeysDir)},
      {.name = "max-connections", .value = "N",
       .help = "refuse connections beyond N at a time (default 256, at\n"
               "most 100000); the descriptor limit may cap it, which the\n"
               "log says at start",
       .apply = NumberInto(&Options::maxConnections, 1, 100000)},
      {.name = "handshake-timeout", .value = "SECONDS",
       .help = "drop a connection that has not registered within\n"
               "SECONDS (default 30)",
       .apply = NumberInto(&Options::handshakeTimeoutSecs, 1, 86400)},
      {.name = "idle-timeout", .value = "SECONDS",
       .help = "drop a registered client that sends nothing for SECONDS\n"
               "(default 0: never)",
       .apply = NumberInto(&Options::idleTimeoutSecs, 0, 86400 * 30)},
      {.name = "heartbeat", .value = "SECONDS",
       .help = "send HEARTBEAT to every client every SECONDS (default\n"
               "300, 0: never)",
       .apply = NumberInto(&Options::heartbeatSecs, 0, 86400)},
      {.name = "verbose", .letter = 'v', .help = "also log every packet received and sent", .flag = &Options::verbose},
      {.name = "help", .letter = 'h', .help = "show this text and exit", .flag = &Options::help, .endsParsing = true},
      {.name = "version", .help = "show the version and exit", .flag = &Options::version, .endsParsing = true},
  };
  return table;
}

// The option a configuration file key names: any but --config, --help and --version.
const Option* ConfigKey(std::string_view key) {
  for (const Option& option : Table()) {
    if (option.name == key && option.name != kConfig && !option.endsParsing) return &option;
  }
  return nullptr;
}

// A configuration file entry as the option of the same name; an option without a value takes yes or no.
Status ApplyEntry(Options& options, const ConfigEntry& entry) {
  const Option* option = ConfigKey(entry.key);
  if (option == nullptr) return Error{"unknown key '" + entry.key + "'"};
  if (option->value.empty()) {
    if (entry.value != "yes" && entry.value != "no") return Error{entry.key + " takes yes or no"};
    options.*(option->flag) = entry.value == "yes";
    return Done{};
  }
  if (auto error = option->apply(options, entry.value)) return Error{entry.key + ": " + *error};
  return Done{};
}

Status ApplyConfigFile(Options& options, const std::string& path) {
  auto entries = ReadConfigFile(path);
  if (!entries) return entries.TakeError();
  for (const auto& entry : *entries) {
    if (auto applied = ApplyEntry(options, entry); !applied)
      return Error{path + ":" + std::to_string(entry.line) + ": " + applied.ErrorText()};
  }
  return Done{};
}

}  // namespace

Result<Options> ParseOptions(const std::vector<std::string>& args) {
  auto parsed = kss::cmdline::Parse(kss::cmdline::SpecsOf(Table()), args);
  if (auto* error = std::get_if<std::string>(&parsed)) return Error{std::move(*error)};
  const auto& [given, operands] = std::get<kss::cmdline::Parsed>(parsed);
  if (!operands.empty()) return Error{"unexpected argument '" + operands.front() + "'"};
  Options options;
  std::string configFile;
  std::vector<kss::cmdline::Given> settings;
  for (const auto& g : given) {
    if (Table()[g.option].name != kConfig) {
      settings.push_back(g);
    } else if (g.value.empty()) {
      return Error{"--config: needs a file name"};
    } else {
      configFile = g.value;
    }
  }
  // The file first, so that the command line overrides it; not for --help or --version.
  const bool ended = !given.empty() && Table()[given.back().option].endsParsing;
  if (!configFile.empty() && !ended) {
    if (auto read = ApplyConfigFile(options, configFile); !read) return read.TakeError();
  }
  for (const auto& g : settings) {
    if (auto error = kss::cmdline::Apply(Table(), g, options)) return Error{std::move(*error)};
  }
  return options;
}

std::string UsageText() {
  return R"(Usage: silc-local-server [OPTION]...
Runs a small standalone SILC server in one process: one thread, one event loop,
no router links. SILC clients connect, register, join channels and exchange
channel messages through it as through any SILC server. Without
--passphrase-file and --allowed-keys every client that reaches the port gets
in; with them, only a client that authenticates with the passphrase or signs
with one of the allowed keys (either, when both are set; the server then asks
for a public key, as other SILC servers do). A refused client gets the
authentication failure and one log line says why.

On start-up it loads its RSA key pair (or creates it, the private key readable
by its owner only), prints the public key fingerprint, and prints
"listening on ADDRESS port PORT" on standard output once it accepts
connections. SIGTERM or SIGINT make it send DISCONNECT to every client and exit
with status 0. SIGHUP makes it read its settings again (the command line and
the --config file, the passphrase file and the allowed keys): the message of
the day, the limits and time-outs, verbosity and who may connect change at once
(for clients that connect from then on); a changed address, port, key pair,
server name or ready file is logged as taking effect after a restart. Settings
that do not parse or cannot be read change nothing.

Each connection event or error is one line on standard error, with a time stamp
and the peer address. When standard error is the systemd journal
(JOURNAL_STREAM), each line starts with its syslog priority ("<3>" errors, "<4>"
warnings, "<6>" events, "<7>" packets) instead of a time stamp. Started by
systemd as a unit of Type=notify, it reports readiness once the port is open,
and reloading while it serves SIGHUP.

A client with more than 1 MB waiting to be sent holds back the members of its
channels while it still takes some; once it has taken nothing for 2 s (or has
8 MB waiting) it is dropped with a DISCONNECT that says why, and the others go
on. Commands beyond 10 a second, after a burst of 32, wait their turn; a client
with 128 waiting that sends another command but WHOIS or IDENTIFY is dropped as
a flood.

Options:
)" + kss::cmdline::HelpText(Table()) +
         R"(
Exit status:
  0  after a clean shutdown, or after --help or --version
  1  start-up failed (key pair, address, port, ready file, passphrase file or
     allowed keys)
  2  bad command line or configuration file
)";
}

std::string VersionText() { return std::string("silc-local-server ") + kss::kVersion + "\n"; }

}  // namespace silc::server
