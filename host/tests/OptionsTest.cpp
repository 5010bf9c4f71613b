// SPDX-License-Identifier: Apache-2.0
#include "host/Options.h"

#include <gtest/gtest.h>

#include <vector>

namespace Kestrova::host {
namespace {

std::variant<Options, UsageError> Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "kss-host");
  return ParseOptions(static_cast<int>(args.size()), args.data());
}

TEST(Options, ReadsEveryOptionAroundTheModule) {
  const auto parsed = Parse({"--server", "[::1]:7000", "m.so", "--channel=room", "--key-dir", "/k", "--rounds", "0",
                             "--timeout=3", "--channel-secret-file", "/s", "--server=b:7001", "--reconnect",
                             "--server", "c", "--nick", "bot"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  const Options& o = std::get<Options>(parsed);
  EXPECT_EQ(o.module, "m.so");
  EXPECT_EQ(o.server, "[::1]:7000");
  EXPECT_EQ(o.fallbackServers, (std::vector<std::string>{"b:7001", "c"})) << "in the order given, after the first";
  EXPECT_TRUE(o.reconnect);
  EXPECT_EQ(o.channel, "room");
  EXPECT_EQ(o.nickname, "bot");
  EXPECT_EQ(o.keyDirectory, "/k");
  EXPECT_EQ(o.rounds, 0);
  EXPECT_EQ(o.timeoutSeconds, 3);
  EXPECT_EQ(o.channelSecretFile, "/s");
  EXPECT_FALSE(o.help);
}

TEST(Options, ReadsWhatToSendAndToWaitFor) {
  const Options o = std::get<Options>(Parse({"--subscribe", "{9a998734-9dd7-48d0-af93-df84b70aef3e}", "--send", "a.xml",
                                             "--send", "-", "--rate", "20", "--echo", "--count", "2", "--sign",
                                             "--trusted-keys", "/t", "m.so"}));
  ASSERT_EQ(o.subscriptions.size(), 1u);
  EXPECT_TRUE(o.subscriptions[0] == KUID::FromText("{9A998734-9DD7-48D0-AF93-DF84B70AEF3E}"));
  EXPECT_EQ(o.sendFiles, (std::vector<std::string>{"a.xml", "-"}));
  EXPECT_EQ(o.rate, 20);
  EXPECT_TRUE(o.echo);
  EXPECT_EQ(o.count, 2);
  EXPECT_TRUE(o.sign);
  EXPECT_EQ(o.trustedKeys, "/t");
}

TEST(Options, DefaultsLeaveTheSettingsToTheModule) {
  const Options o = std::get<Options>(Parse({"m.so"}));
  EXPECT_FALSE(o.server);
  EXPECT_FALSE(o.channel);
  EXPECT_FALSE(o.nickname);
  EXPECT_FALSE(o.keyDirectory);
  EXPECT_EQ(o.rounds, -1);
  EXPECT_EQ(o.timeoutSeconds, 10);
  EXPECT_TRUE(o.subscriptions.empty());
  EXPECT_TRUE(o.sendFiles.empty());
  EXPECT_EQ(o.rate, 0);
  EXPECT_FALSE(o.echo);
  EXPECT_EQ(o.count, -1);
  EXPECT_FALSE(o.sign);
  EXPECT_FALSE(o.trustedKeys);
}

TEST(Options, HelpNeedsNothingElse) {
  EXPECT_TRUE(std::get<Options>(Parse({"--help"})).help);
  EXPECT_TRUE(std::get<Options>(Parse({"-h"})).help);
  EXPECT_TRUE(std::get<Options>(Parse({"m.so", "--help", "--bogus"})).help);
}

TEST(Options, RefusesBadCommandLinesWithAReason) {
  const struct {
    std::vector<const char*> args;
    const char* reason;
  } cases[] = {
      {{}, "no module given"},
      {{"a.so", "b.so"}, "more than one module"},
      {{"--bogus", "x", "m.so"}, "unknown option --bogus"},
      {{"m.so", "--bogus"}, "unknown option --bogus"},
      {{"m.so", "--server"}, "--server needs a value"},
      {{"m.so", "--rounds", "many"}, "--rounds: 'many' is not a whole number from 0 to 1000000"},
      {{"m.so", "--rounds", "-1"}, "--rounds: '-1' is not a whole number"},
      {{"m.so", "--timeout=1000001"}, "--timeout: '1000001' is not a whole number"},
      {{"m.so", "--subscribe", "{not-a-kuid}"}, "--subscribe: '{not-a-kuid}' is not a KUID"},
      {{"m.so", "--count", "x"}, "--count: 'x' is not a whole number"},
      {{"m.so", "--rate", "0"}, "--rate: '0' is not a whole number from 1 to 1000000"},
      {{"m.so", "--echo=yes"}, "option --echo takes no value"},
      {{"m.so", "--send"}, "--send needs a value"},
      {{"m.so", "--trusted-keys"}, "--trusted-keys needs a value"},
  };
  for (const auto& c : cases) {
    const auto parsed = Parse(c.args);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << c.reason;
    EXPECT_NE(std::get<UsageError>(parsed).message.find(c.reason), std::string::npos)
        << std::get<UsageError>(parsed).message;
  }
}

}  // namespace
}  // namespace Kestrova::host
