// SPDX-License-Identifier: Apache-2.0
#include "server/Registry.h"

#include <gtest/gtest.h>

namespace silc::server {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  Client& Add(const std::string& nick) {
    auto client = registry.AddClient(++connection, nick, nick + "@localhost", "Real " + nick);
    EXPECT_TRUE(client) << (client ? "" : client.ErrorText());
    return **client;
  }

  Registry registry{IdFactory(Bytes{127, 0, 0, 1}, 706)};
  ConnectionId connection = 0;
};

TEST_F(RegistryTest, SameNicknameGetsDistinctIdsAndIsFoundCaselessly) {
  Client& a = Add("Probe");
  Client& b = Add("probe");
  EXPECT_NE(a.id, b.id);
  // Same prefix and nickname hash, only the counter byte differs.
  EXPECT_TRUE(std::equal(a.id.begin() + 5, a.id.end(), b.id.begin() + 5));
  EXPECT_EQ(registry.FindByNickname("PROBE").size(), 2u);
  EXPECT_EQ(registry.FindClient(b.id), &b);
  EXPECT_FALSE(registry.AddClient(9, "bad nick", "u", "r"));
}

TEST_F(RegistryTest, NicknameSpaceRunsOutAfter256Ids) {
  for (int i = 0; i < 256; ++i) Add("same");
  EXPECT_FALSE(registry.AddClient(999, "same", "u", "r"));
}

TEST_F(RegistryTest, NickChangeMovesTheClientToANewId) {
  Client& a = Add("old");
  Bytes oldId = a.id;
  ASSERT_TRUE(registry.ChangeNickname(a, "New"));
  EXPECT_NE(a.id, oldId);
  EXPECT_EQ(registry.FindClient(oldId), nullptr);
  EXPECT_EQ(registry.FindClient(a.id), &a);
  EXPECT_EQ(registry.FindByNickname("new").size(), 1u);
  EXPECT_FALSE(registry.ChangeNickname(a, "no space"));
  EXPECT_EQ(a.nickname, "New");
}

TEST_F(RegistryTest, ChannelLifecycleRekeysAndRemovesEmptyChannel) {
  Client& a = Add("a");
  Client& b = Add("b");
  auto first = registry.Join(a, "Lobby", "lobby");
  EXPECT_TRUE(first.created);
  EXPECT_EQ(first.channel->name, "Lobby");
  EXPECT_EQ(first.channel->key.size(), 32u);
  EXPECT_EQ(first.channel->members[0].mode, Registry::kFounderAndOperator);
  Bytes firstKey = first.channel->key;

  auto second = registry.Join(b, "LOBBY", "lobby");
  EXPECT_FALSE(second.created);
  EXPECT_EQ(second.channel, first.channel);
  EXPECT_EQ(second.channel->members.size(), 2u);
  EXPECT_EQ(second.channel->members[1].mode, 0u);
  EXPECT_NE(second.channel->key, firstKey);

  Bytes channelId = first.channel->id;
  Bytes keyBeforeLeave = first.channel->key;
  EXPECT_TRUE(registry.Leave(a, *first.channel));
  EXPECT_NE(first.channel->key, keyBeforeLeave);
  EXPECT_TRUE(a.channels.empty());

  registry.RemoveClient(b);
  EXPECT_EQ(registry.FindChannel(channelId), nullptr);
  EXPECT_EQ(registry.FindChannelByName("lobby"), nullptr);
  EXPECT_EQ(registry.ChannelCount(), 0u);
  EXPECT_EQ(registry.ClientCount(), 1u);
}

}  // namespace
}  // namespace silc::server
