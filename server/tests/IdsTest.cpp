// SPDX-License-Identifier: Apache-2.0
#include "server/Ids.h"

#include <gtest/gtest.h>

namespace silc::server {
namespace {

Bytes Hex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

const Bytes kLoopback = {127, 0, 0, 1};

TEST(Ids, MatchWhatServersOnTheNetworkForm) {
  IdFactory ids(kLoopback, 706);
  EXPECT_EQ(ids.ServerId(), Hex("7f000001c20200ff"));
  EXPECT_EQ(ids.ClientId("probe", 0xdf), Hex("7f000001df8da843ff65205a61374b09"));
  EXPECT_EQ(ids.ChannelId(0xbeef), Hex("7f000001c202beef"));
}

TEST(Ids, Ipv6AddressGivesLongerIds) {
  Bytes v6(16, 0);
  v6[15] = 1;
  IdFactory ids(v6, 706);
  EXPECT_EQ(ids.ServerId().size(), 20u);
  EXPECT_EQ(ids.ClientId("probe", 0).size(), 28u);
  EXPECT_EQ(ids.ChannelId(1).size(), 20u);
}

}  // namespace
}  // namespace silc::server
