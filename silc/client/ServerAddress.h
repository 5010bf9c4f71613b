// SPDX-License-Identifier: Apache-2.0
// The server setting: a host name or address with an optional port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace silc::client {

constexpr std::uint16_t kSilcPort = 706;

struct ServerAddress {
  std::string host;  // a name, an IPv4 address or an IPv6 address without brackets
  std::uint16_t port;
};

// Reads "host", "host:port", "[v6-address]", "[v6-address]:port", or a bare IPv6 address (more than one
// colon, so no port). Without a port the SILC port 706 is used. Empty hosts, ports outside 1..65535 and
// text after a bracketed address other than ":port" are refused.
std::optional<ServerAddress> ParseServerAddress(std::string_view text);

// "host:port", with the address in brackets when it is an IPv6 address.
std::string ServerText(const ServerAddress& server);

}  // namespace silc::client
