// SPDX-License-Identifier: Apache-2.0
#include "host/ConfigurationElement.h"

#include <gtest/gtest.h>

namespace Kestrova::host {
namespace {

TEST(ConfigurationElement, HoldsTheGivenSettingsAsTextChildren) {
  Options options;
  EXPECT_EQ(WriteXml(ConfigurationElement(options).get()), "<configuration />");
  options.channel = "c";
  EXPECT_EQ(WriteXml(ConfigurationElement(options).get()), "<configuration><channel>c</channel></configuration>");
  options.server = "[::1]:7000";
  options.channel = "a & b";
  EXPECT_EQ(WriteXml(ConfigurationElement(options).get()),
            "<configuration><server>[::1]:7000</server><channel>a &amp; b</channel></configuration>");
  options.sign = true;
  options.trustedKeys = "/etc/kss/trusted";
  EXPECT_EQ(WriteXml(ConfigurationElement(options).get()),
            "<configuration><server>[::1]:7000</server><channel>a &amp; b</channel><sign>yes</sign>"
            "<trusted-keys>/etc/kss/trusted</trusted-keys></configuration>");
  options = Options{};
  options.nickname = "bot";
  EXPECT_EQ(WriteXml(ConfigurationElement(options).get()), "<configuration><nickname>bot</nickname></configuration>");
  options = Options{};
  options.reconnect = true;
  options.fallbackServers = {"b:7001", "[::1]"};
  EXPECT_EQ(WriteXml(ConfigurationElement(options).get()),
            "<configuration><reconnect>yes</reconnect><fallback-servers>b:7001 [::1]</fallback-servers>"
            "</configuration>");
  options = Options{};
  EXPECT_EQ(WriteXml(ConfigurationElement(options, {"s3cret", std::nullopt}).get()),
            "<configuration><channel-secret>s3cret</channel-secret></configuration>");
  EXPECT_EQ(WriteXml(ConfigurationElement(options, {std::nullopt, "open sesame"}).get()),
            "<configuration><server-passphrase>open sesame</server-passphrase></configuration>");
}

}  // namespace
}  // namespace Kestrova::host
