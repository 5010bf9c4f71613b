// SPDX-License-Identifier: Apache-2.0
#include "cmdline/CommandLine.h"

#include <gtest/gtest.h>

namespace kss::cmdline {
namespace {

struct Settings {
  std::string server;
  std::vector<std::string> sends;
  int count = 0;
  bool sign = false;
  bool help = false;
};

const std::vector<Option<Settings>>& Table() {
  static const std::vector<Option<Settings>> table = {
      {.name = "server", .value = "HOST", .help = "the server",
       .apply = [](Settings& s, const std::string& v) -> std::optional<std::string> {
         s.server = v;
         return std::nullopt;
       }},
      {.name = "send", .value = "TEXT", .help = "send TEXT\n(repeatable)",
       .apply = [](Settings& s, const std::string& v) -> std::optional<std::string> {
         s.sends.push_back(v);
         return std::nullopt;
       }},
      {.name = "count", .value = "N", .help = "wait for N",
       .apply = [](Settings& s, const std::string& v) -> std::optional<std::string> {
         if (v != "1" && v != "2") return "'" + v + "' is not 1 or 2";
         s.count = v[0] - '0';
         return std::nullopt;
       }},
      {.name = "sign", .letter = 's', .help = "sign", .flag = &Settings::sign},
      {.name = "help", .letter = 'h', .help = "show this text", .flag = &Settings::help, .endsParsing = true},
  };
  return table;
}

struct Outcome {
  Settings settings;
  std::vector<std::string> operands;
  std::string error;
};

Outcome ParseArgs(const std::vector<std::string>& args) {
  Outcome out;
  auto result = ParseInto(Table(), args, out.settings);
  if (auto* error = std::get_if<std::string>(&result)) out.error = *error;
  else out.operands = std::get<std::vector<std::string>>(result);
  return out;
}

TEST(CommandLine, ValuesEitherWayAbbreviationsOperandsAnywhere) {
  const struct {
    std::vector<std::string> args;
    const char* server;
    int count;
    bool sign;
    std::vector<std::string> operands;
  } cases[] = {
      {{"--server", "h", "--count=2"}, "h", 2, false, {}},
      {{"--server=h=x", "m.so"}, "h=x", 0, false, {"m.so"}},
      {{"--serv", "h", "--co=1"}, "h", 1, false, {}},  // unique abbreviations
      {{"a", "-s", "b", "--server", "-", "c"}, "-", 0, true, {"a", "b", "c"}},  // a value may start with "-"
      {{"--sign", "--", "--server", "-"}, "", 0, true, {"--server", "-"}},
      {{"-", "--server="}, "", 0, false, {"-"}},
  };
  for (const auto& c : cases) {
    const Outcome out = ParseArgs(c.args);
    EXPECT_EQ(out.error, "") << c.args[0];
    EXPECT_EQ(out.settings.server, c.server) << c.args[0];
    EXPECT_EQ(out.settings.count, c.count) << c.args[0];
    EXPECT_EQ(out.settings.sign, c.sign) << c.args[0];
    EXPECT_EQ(out.operands, c.operands) << c.args[0];
  }
}

TEST(CommandLine, RepeatedOptionsKeepTheirOrder) {
  EXPECT_EQ(ParseArgs({"--send", "one", "--send=two", "x", "--send", "three"}).settings.sends,
            (std::vector<std::string>{"one", "two", "three"}));
}

TEST(CommandLine, BadCommandLinesNameTheOptionAtFault) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"-sx"}, "unknown option -x"},
      {{"--s"}, "option --s is ambiguous: --server, --send, --sign"},
      {{"--server"}, "option --server needs a value"},
      {{"--count", "3"}, "--count: '3' is not 1 or 2"},
      {{"--sign=yes"}, "option --sign takes no value"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseArgs(c.args).error, c.error) << c.args[0];
}

TEST(CommandLine, HelpEndsTheParsing) {
  const Outcome out = ParseArgs({"--server", "h", "-h", "--bogus", "--count", "7"});
  EXPECT_EQ(out.error, "");
  EXPECT_TRUE(out.settings.help);
  EXPECT_EQ(out.settings.server, "h");
  EXPECT_EQ(ParseArgs({"--bogus", "--help"}).error, "unknown option --bogus");
}

TEST(CommandLine, HelpTextListsEveryOptionAtOneColumn) {
  EXPECT_EQ(HelpText(Table()),
            "  --server HOST         the server\n"
            "  --send TEXT           send TEXT\n"
            "                        (repeatable)\n"
            "  --count N             wait for N\n"
            "  -s, --sign            sign\n"
            "  -h, --help            show this text\n");
  EXPECT_EQ(HelpText({{"--channel-secret-file FILE", "a secret"}}),
            "  --channel-secret-file FILE\n"
            "                        a secret\n");
}

TEST(CommandLine, UsageErrorPointsToHelp) {
  EXPECT_EQ(UsageErrorLine("kss-host", "unknown option --bogus"),
            "kss-host: unknown option --bogus (see kss-host --help)\n");
}

}  // namespace
}  // namespace kss::cmdline
