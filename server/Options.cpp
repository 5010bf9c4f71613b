#include "server/Options.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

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
      {"--max-connections", NumberInto(&Options::maxConnections, 1, 1000)},
      {"--handshake-timeout", NumberInto(&Options::handshakeTimeoutSecs, 1, 86400)},
      {"--idle-timeout", NumberInto(&Options::idleTimeoutSecs, 0, 86400 * 30)},
      {"--heartbeat", NumberInto(&Options::heartbeatSecs, 0, 86400)},
  };
  return table;
}

}  // namespace

Result<Options> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool inlineValue = false;
    if (auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    if (!inlineValue && (name == "-h" || name == "--help")) {
      options.help = true;
      continue;
    }
    if (!inlineValue && (name == "-v" || name == "--verbose")) {
      options.verbose = true;
      continue;
    }
    auto setter = ValueOptions().find(name);
    if (setter == ValueOptions().end()) return Error{"unknown option '" + args[i] + "' (see --help)"};
    if (!inlineValue) {
      if (i + 1 == args.size()) return Error{"option " + name + " needs a value (see --help)"};
      value = args[++i];
    }
    if (auto set = setter->second(options, value); !set)
      return Error{"option " + name + ": " + set.ErrorText()};
  }
  return options;
}

std::string UsageText() {
  return R"(NAME
    silc-local-server - a small standalone SILC server for local networks

SYNOPSIS
    silc-local-server [OPTION]...

DESCRIPTION
    Runs a SILC server in one process: one thread, one event loop, no router links.
    SILC clients connect without authentication, register, join channels and
    exchange channel messages through it as through any SILC server.

    On start-up it loads its RSA key pair (or creates it, the private key readable
    by its owner only), prints the public key fingerprint, and prints
        listening on ADDRESS port PORT
    on standard output once it accepts connections. SIGTERM or SIGINT make it send
    DISCONNECT to every client and exit with status 0.

    A client with more than 1 MB waiting to be sent holds back the members of its
    channels while it still takes some; once it has taken nothing for 2 s (or has
    8 MB waiting) it is dropped with a DISCONNECT that says why, and the others go
    on. Commands beyond 10 a second, after a burst of 32, wait their turn; a
    client with 128 waiting that sends another command but WHOIS or IDENTIFY is
    dropped as a flood.

    Connection events and errors are logged on standard error, one line each, with
    the peer address.

OPTIONS
    --listen ADDRESS
        IPv4 or IPv6 address to listen on (default 127.0.0.1).
    --port PORT
        TCP port (default 706). 0 picks a free port; the listening line shows it.
    --public-key FILE, --private-key FILE
        Key pair files (default silc-local-server.pub and silc-local-server.prv in
        the working directory). Both are created when neither exists.
    --server-name NAME
        Name the server gives itself (default: the host name).
    --motd TEXT, --motd-file FILE
        Message of the day: a MOTD notice to every client as it registers, and
        the answer to the MOTD command.
    --ready-file FILE
        Write the listening port to FILE once the server accepts connections.
    --max-connections N
        Refuse connections beyond N at a time (default 256, at most 1000).
    --handshake-timeout SECONDS
        Drop a connection that has not registered within SECONDS (default 30).
    --idle-timeout SECONDS
        Drop a registered client that sends nothing for SECONDS (default 0: never).
    --heartbeat SECONDS
        Send HEARTBEAT to every client every SECONDS (default 300, 0: never).
    -v, --verbose
        Also log every packet received and sent.
    -h, --help
        Show this text and exit.

EXIT STATUS
    0 after a clean shutdown, 1 when start-up fails, 2 for a bad command line.
)";
}

}  // namespace silc::server
