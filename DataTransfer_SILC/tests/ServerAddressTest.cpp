// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/ServerAddress.h"

#include <gtest/gtest.h>

#include "DataTransfer_SILC/Settings.h"

namespace Kestrova {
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

TEST(InstallationSettings, EnvironmentOverridesTheBuiltInDefaults) {
  const InstallationSettings defaults = SettingsFrom(nullptr, nullptr, nullptr);
  EXPECT_EQ(defaults.defaultServer, kDefaultServer);
  EXPECT_EQ(defaults.keyPassphrase, "");
  EXPECT_EQ(defaults.maxChunkBytes, kDefaultMaxChunkBytes);
  EXPECT_EQ(SettingsFrom("", nullptr, nullptr).defaultServer, kDefaultServer);
  const InstallationSettings set = SettingsFrom("[::1]:7000", "secret", "1048576");
  EXPECT_EQ(set.defaultServer, "[::1]:7000");
  EXPECT_EQ(set.keyPassphrase, "secret");
  EXPECT_EQ(set.maxChunkBytes, 1048576u);
}

TEST(InstallationSettings, LargestChunkIsAWholeNumberOfBytesInRange) {
  EXPECT_EQ(ParseMaxChunk("1"), 1u);
  EXPECT_EQ(ParseMaxChunk("1073741824"), kLargestMaxChunkBytes);
  for (const char* bad : {"", "0", "-1", "+5", "16M", " 5", "5 ", "1073741825", "99999999999999999999999"}) {
    EXPECT_FALSE(ParseMaxChunk(bad)) << '"' << bad << '"';
    EXPECT_EQ(SettingsFrom(nullptr, nullptr, bad).maxChunkBytes, kDefaultMaxChunkBytes) << '"' << bad << '"';
  }
}

}  // namespace
}  // namespace Kestrova
