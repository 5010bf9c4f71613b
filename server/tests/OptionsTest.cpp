// SPDX-License-Identifier: Apache-2.0
#include "server/Options.h"

#include <gtest/gtest.h>

namespace silc::server {
namespace {

TEST(Options, DefaultsAndValues) {
  auto defaults = ParseOptions({});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->address, "127.0.0.1");
  EXPECT_EQ(defaults->port, 706);

  auto set = ParseOptions({"--listen", "::1", "--port=0", "--motd", "hello", "-v", "--max-connections", "3"});
  ASSERT_TRUE(set) << set.ErrorText();
  EXPECT_EQ(set->address, "::1");
  EXPECT_EQ(set->port, 0);
  EXPECT_EQ(set->motd, "hello");
  EXPECT_TRUE(set->verbose);
  EXPECT_EQ(set->maxConnections, 3u);
}

TEST(Options, BadCommandLinesNameTheProblem) {
  const std::vector<std::vector<std::string>> bad = {
      {"--port", "65536"}, {"--port", "7x"}, {"--port"}, {"--bogus"}, {"--max-connections", "0"},
      {"--motd-file", "/nonexistent/motd"}, {"--verbose=yes"}, {"stray"}};
  for (const auto& args : bad) {
    auto parsed = ParseOptions(args);
    ASSERT_FALSE(parsed) << args[0];
    EXPECT_NE(parsed.ErrorText().find(args[0].substr(0, args[0].find('='))), std::string::npos)
        << parsed.ErrorText();
  }
  auto help = ParseOptions({"--port", "7000", "-h"});
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->help);
}

}  // namespace
}  // namespace silc::server
