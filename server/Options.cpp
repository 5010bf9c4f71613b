// SPDX-License-Identifier: Apache-2.0
#include "server/Options.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "kss/Version.h"
#include "server/ConfigFile.h"

namespace silc::server {
namespace {

Result<unsigned long> Number(const std::string& name, const std::string& text, unsigned long max) {
  unsigned long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > max)
    return Error{"option " + name + ": '" + text + "' is not a number from 0 to " + std::to_string(max)};
  return value;
}

Result<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read the message-of-the-day file '" + path + "'"};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using Setter = std::function<Status(Options&, const std::string&)>;

template <class T>
Setter NumberInto(T Options::*field, unsigned long min, unsigned long max) {
  return [field, min, max](Options& o, const std::string& v) -> Status {
    auto n = Number("value", v, max);
    if (!n) return n.TakeError();
    if (*n < min) return Error{"value " + v + " is below the minimum " + std::to_string(min)};
    o.*field = static_cast<T>(*n);
    return Done{};
  };
}

Setter TextInto(std::string Options::*field) {
  return [field](Options& o, const std::string& v) -> Status {
    o.*field = v;
    return Done{};
  };
}

const std::map<std::string, Setter>& ValueOptions() {
  static const std::map<std::string, Setter> table = {
      {"--listen", TextInto(&Options::address)},
      {"--port", NumberInto(&Options::port, 0, 65535)},
      {"--public-key", TextInto(&Options::publicKeyFile)},
      {"--private-key", TextInto(&Options::privateKeyFile)},
      {"--server-name", TextInto(&Options::serverName)},
      {"--motd", TextInto(&Options::motd)},
      {"--motd-file",
       [](Options& o, const std::string& v) -> Status {
         auto text = ReadText(v);
         if (!text) return text.TakeError();
         o.motd = *text;
         return Done{};
       }},
      {"--ready-file", TextInto(&Options::readyFile)},
      {"--passphrase-file", TextInto(&Options::passphraseFile)},
      {"--allowed-keys", TextInto(&Options::allowedKeysDir)},
      {"--max-connections", NumberInto(&Options::maxConnections, 1, 1000)},
      {"--handshake-timeout", NumberInto(&Options::handshakeTimeoutSecs, 1, 86400)},
      {"--idle-timeout", NumberInto(&Options::idleTimeoutSecs, 0, 86400 * 30)},
      {"--heartbeat", NumberInto(&Options::heartbeatSecs, 0, 86400)},
  };
  return table;
}

// Options without a value; in a configuration file they take "yes" or "no".
const std::map<std::string, bool Options::*>& FlagOptions() {
  static const std::map<std::string, bool Options::*> table = {{"--verbose", &Options::verbose}};
  return table;
}

std::string Canonical(const std::string& name) {
  if (name == "-v") return "--verbose";
  if (name == "-h") return "--help";
  return name;
}

// One option of the command line, its value not yet applied.
struct Given {
  std::string name;
  std::string value;
  bool hasValue = false;
};

// Sets what the option names; a flag given a value is an error.
Status Apply(Options& options, const Given& given) {
  if (auto flag = FlagOptions().find(given.name); flag != FlagOptions().end()) {
    if (given.hasValue) return Error{"takes no value"};
    options.*(flag->second) = true;
    return Done{};
  }
  return ValueOptions().at(given.name)(options, given.value);
}

// A configuration file entry as the option of the same name.
Status ApplyEntry(Options& options, const ConfigEntry& entry) {
  const std::string name = "--" + entry.key;
  if (auto flag = FlagOptions().find(name); flag != FlagOptions().end()) {
    if (entry.value != "yes" && entry.value != "no") return Error{entry.key + " takes yes or no"};
    options.*(flag->second) = entry.value == "yes";
    return Done{};
  }
  auto setter = ValueOptions().find(name);
  if (setter == ValueOptions().end()) return Error{"unknown key '" + entry.key + "'"};
  if (auto set = setter->second(options, entry.value); !set) return Error{entry.key + ": " + set.ErrorText()};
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
  Options options;
  std::string configFile;
  std::vector<Given> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    Given option{Canonical(args[i])};
    if (auto eq = option.name.find('='); option.name.starts_with("--") && eq != std::string::npos) {
      option.value = option.name.substr(eq + 1);
      option.name = option.name.substr(0, eq);
      option.hasValue = true;
    }
    if (!option.hasValue && option.name == "--help") options.help = true;
    if (!option.hasValue && option.name == "--version") options.version = true;
    if (options.help || options.version) return options;
    const bool takesValue = ValueOptions().contains(option.name) || option.name == "--config";
    if (!takesValue && !FlagOptions().contains(option.name))
      return Error{"unknown option '" + args[i] + "' (see --help)"};
    if (takesValue && !option.hasValue) {
      if (i + 1 == args.size()) return Error{"option " + option.name + " needs a value (see --help)"};
      option.value = args[++i];
      option.hasValue = true;
    }
    if (option.name == "--config") {
      if (option.value.empty()) return Error{"option --config needs a file name"};
      configFile = option.value;
    } else {
      given.push_back(std::move(option));
    }
  }
  // The file first, so that the command line overrides it.
  if (!configFile.empty()) {
    if (auto read = ApplyConfigFile(options, configFile); !read) return read.TakeError();
  }
  for (const auto& option : given) {
    if (auto set = Apply(options, option); !set) return Error{"option " + option.name + ": " + set.ErrorText()};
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
  --config FILE         read settings from FILE first: one "key = value" per
                        line, the key being any option below without its "--"
                        (verbose = yes|no), "#" starting a comment line; the
                        command line overrides the file
  --listen ADDRESS      IPv4 or IPv6 address to listen on (default 127.0.0.1)
  --port PORT           TCP port (default 706); 0 picks a free port, the
                        listening line shows it
  --public-key FILE     public key file (default silc-local-server.pub in the
                        working directory)
  --private-key FILE    private key file (default silc-local-server.prv in the
                        working directory); both are created when neither exists
  --server-name NAME    name the server gives itself (default: the host name)
  --motd TEXT           message of the day: a MOTD notice to every client as it
                        registers, and the answer to the MOTD command
  --motd-file FILE      the message of the day from FILE
  --ready-file FILE     write the listening port to FILE once the server
                        accepts connections
  --passphrase-file FILE
                        admit clients that authenticate with the passphrase in
                        FILE (without its final line end; keep FILE readable by
                        the server only)
  --allowed-keys DIR    admit clients whose public key is one of the SILC
                        public-key files in DIR (any file names) and that sign
                        with it
  --max-connections N   refuse connections beyond N at a time (default 256, at
                        most 1000)
  --handshake-timeout SECONDS
                        drop a connection that has not registered within
                        SECONDS (default 30)
  --idle-timeout SECONDS
                        drop a registered client that sends nothing for SECONDS
                        (default 0: never)
  --heartbeat SECONDS   send HEARTBEAT to every client every SECONDS (default
                        300, 0: never)
  -v, --verbose         also log every packet received and sent
  -h, --help            show this text and exit
  --version             show the version and exit

Exit status:
  0  after a clean shutdown, or after --help or --version
  1  start-up failed (key pair, address, port, ready file, passphrase file or
     allowed keys)
  2  bad command line or configuration file
)";
}

std::string VersionText() { return std::string("silc-local-server ") + kss::kVersion + "\n"; }

}  // namespace silc::server
