// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "silc/cli/Options.h"

namespace silc::cli {
namespace {

TEST(Options, CollectsLinesInOrderWithTheirFlag) {
  auto options = ParseOptions({"--server=[::1]:7002", "--channel", "chat", "--send", "one", "--data", "<x/>",
                               "--send=three", "--sign", "--count", "2", "--timeout", "5", "--nick",
                               "\uFF42\uFF4F\uFF42", "--data-file", "big.mime", "--reconnect"});
  ASSERT_TRUE(options) << options.ErrorText();
  EXPECT_EQ(options->server.host, "::1");
  EXPECT_EQ(options->server.port, 7002);
  ASSERT_EQ(options->lines.size(), 4u);
  EXPECT_EQ(options->lines[0].text, "one");
  EXPECT_FALSE(options->lines[0].data);
  EXPECT_TRUE(options->lines[1].data);
  EXPECT_FALSE(options->lines[1].fromFile);
  EXPECT_EQ(options->lines[2].text, "three");
  EXPECT_EQ(options->lines[3].text, "big.mime");
  EXPECT_TRUE(options->lines[3].data);
  EXPECT_TRUE(options->lines[3].fromFile);
  EXPECT_EQ(options->count, 2u);
  EXPECT_EQ(options->timeoutSeconds, 5u);
  EXPECT_EQ(options->nick, "\uFF42\uFF4F\uFF42");  // fullwidth, which servers take as "bob"
  EXPECT_TRUE(options->sign);
  EXPECT_TRUE(options->reconnect);
  EXPECT_FALSE(ParseOptions({"--server", "h"})->sign);
  EXPECT_FALSE(ParseOptions({"--server", "h"})->reconnect);
}

TEST(Options, RefusesWhatCannotWork) {
  const std::vector<std::vector<std::string>> bad = {
      {},                                                   // no server
      {"--server"},                                         // missing value
      {"--server", "h", "--bogus", "x"},                    // unknown option
      {"--server", "h", "--send", "hi"},                    // a line without a channel
      {"--server", "h", "--data-file", "f"},                // a file without a channel
      {"--server", "h", "--count", "3"},                    // waiting without a channel
      {"--server", "h", "--channel", "c", "--count", "-1"},  // not a number
      {"--server", "h", "--timeout", "0"},
      {"--server", "h", "--channel", std::string(257, 'c')},  // servers or other clients would cut it
      {"--server", "h", "--sign=yes"},                      // a flag given a value
      {"--server", "h", "extra"},                           // no operands
  };
  for (const auto& args : bad) EXPECT_FALSE(ParseOptions(args)) << (args.empty() ? "" : args.back());
  EXPECT_TRUE(ParseOptions({"--server", "h", "--channel", std::string(256, 'c')}));
  auto help = ParseOptions({"-h"});
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->help);
}

// A nickname the server would refuse is a usage error, with the reason, rather than a name the server drops.
TEST(Options, RefusesNicknamesServersRefuse) {
  for (const char* nick : {"two words", "who?", "a@b", "tab\tx", "\u00BD", "\u3300"}) {
    auto options = ParseOptions({"--server", "h", "--nick", nick});
    ASSERT_FALSE(options) << nick;
    EXPECT_NE(options.ErrorText().find("is not a nickname servers accept"), std::string::npos) << options.ErrorText();
  }
  EXPECT_FALSE(ParseOptions({"--server", "h", "--nick", std::string(129, 'n')}));
  EXPECT_TRUE(ParseOptions({"--server", "h", "--nick", std::string(128, 'n')}));
}

}  // namespace
}  // namespace silc::cli
