// SPDX-License-Identifier: Apache-2.0
#include "silc/client/ServerAddress.h"

#include <gtest/gtest.h>

namespace silc::client {
namespace {

TEST(ServerAddress, ReadsHostsWithAndWithoutPorts) {
  const struct {
    const char* text;
    const char* host;
    std::uint16_t port;
  } good[] = {
      {"silc.example.net", "silc.example.net", 706},
      {"silc.example.net:7000", "silc.example.net", 7000},
      {"127.0.0.1:1", "127.0.0.1", 1},
      {"[::1]:7000", "::1", 7000},
      {"[::1]", "::1", 706},
      {"::1", "::1", 706},
      {"fe80::1:65535", "fe80::1:65535", 706},  // bare IPv6: every colon belongs to the address
      {"host:65535", "host", 65535},
  };
  for (const auto& c : good) {
    const auto address = ParseServerAddress(c.text);
    ASSERT_TRUE(address) << c.text;
    EXPECT_EQ(address->host, c.host) << c.text;
    EXPECT_EQ(address->port, c.port) << c.text;
  }
}

TEST(ServerAddress, RefusesMalformedSettings) {
  const char* bad[] = {"", ":7000", "host:", "host:0", "host:65536", "host:70x", "host: 70", "host:+70",
                       "[::1", "[]:7000", "[::1]7000", "[::1]:", "[::1]:port"};
  for (const char* text : bad) EXPECT_FALSE(ParseServerAddress(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace silc::client
