#include <gtest/gtest.h>

#include "DataTransfer_SILC/Settings.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "common/ConfigurationNode.h"

namespace Kestrova {
namespace {

using ConfigNode = ConfigurationNode;

class ConfigureTest : public ::testing::Test {
 protected:
  SilcDataTransfer transfer;
  ConfigNode root{ConfigNode::kElement, "configuration"};

  bool Configure() { return static_cast<KIAcceptConfiguration1&>(transfer).Configure(&root); }
};

TEST_F(ConfigureTest, ServerAndChannelChildrenSetBothSettings) {
  root.Setting("server", "silc.example.net:7000");
  root.Setting("channel", "team room");
  root.Setting("other", "ignored");
  EXPECT_TRUE(Configure());
  EXPECT_EQ(transfer.server, "silc.example.net:7000");
  EXPECT_EQ(transfer.channelName, "team room");
}

TEST_F(ConfigureTest, ServerAloneLeavesTheChannelEmpty) {
  root.Setting("server", "127.0.0.1");
  EXPECT_TRUE(Configure());
  EXPECT_EQ(transfer.server, "127.0.0.1");
  EXPECT_EQ(transfer.channelName, "");
}

TEST_F(ConfigureTest, SettingsWithoutATextFirstChildKeepTheirValues) {
  transfer.channelName = "before";
  root.Add(ConfigNode::kElement, "server");                          // empty
  ConfigNode& channel = root.Add(ConfigNode::kElement, "channel");  // a comment ahead of the text
  channel.Add(ConfigNode::kComment, "not this");
  channel.Add(ConfigNode::kText, "nor this");
  EXPECT_TRUE(Configure());
  EXPECT_EQ(transfer.server, Installation().defaultServer);
  EXPECT_EQ(transfer.channelName, "before");
}

TEST_F(ConfigureTest, OnlyTheFirstChildOfEachNameCounts) {
  root.Setting("channel", "first");
  root.Setting("channel", "second");
  EXPECT_TRUE(Configure());
  EXPECT_EQ(transfer.channelName, "first");
}

TEST_F(ConfigureTest, ALaterConfigurationReplacesOnlyWhatItNames) {
  root.Setting("server", "a.example");
  root.Setting("channel", "one");
  Configure();
  ConfigNode second{ConfigNode::kElement, "configuration"};
  second.Setting("channel", "two");
  EXPECT_TRUE(transfer.Configure(&second));
  EXPECT_EQ(transfer.server, "a.example");
  EXPECT_EQ(transfer.channelName, "two");
  EXPECT_TRUE(transfer.Configure(nullptr));
  EXPECT_EQ(transfer.channelName, "two");
}

}  // namespace
}  // namespace Kestrova
