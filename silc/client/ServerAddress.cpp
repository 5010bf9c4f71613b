// SPDX-License-Identifier: Apache-2.0
#include "silc/client/ServerAddress.h"

#include <charconv>

namespace silc::client {
namespace {

std::optional<std::uint16_t> ParsePort(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<ServerAddress> WithPort(std::string_view host, std::string_view rest) {
  if (host.empty()) return std::nullopt;
  if (rest.empty()) return ServerAddress{std::string(host), kSilcPort};
  if (rest.front() != ':') return std::nullopt;
  const auto port = ParsePort(rest.substr(1));
  if (!port) return std::nullopt;
  return ServerAddress{std::string(host), *port};
}

}  // namespace

std::optional<ServerAddress> ParseServerAddress(std::string_view text) {
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return WithPort(text.substr(1, close - 1), text.substr(close + 1));
  }
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return WithPort(text, {});
  if (text.find(':', colon + 1) != std::string_view::npos) return WithPort(text, {});
  return WithPort(text.substr(0, colon), text.substr(colon));
}

std::string ServerText(const ServerAddress& server) {
  const bool v6 = server.host.find(':') != std::string::npos;
  return (v6 ? "[" + server.host + "]" : server.host) + ":" + std::to_string(server.port);
}

}  // namespace silc::client
