// SPDX-License-Identifier: Apache-2.0
#include "server/ConfigFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/Options.h"

namespace silc::server {
namespace {

TEST(ConfigFile, SplitsKeyValueLinesAndSkipsBlanksAndComments) {
  auto entries = ParseConfigText(
      "# a comment\n\n   \t\nport=7000\n  motd  =  hello # not a comment  \r\n  # indented comment\nname =\n"
      "server-name = a = b",
      "f.conf");
  ASSERT_TRUE(entries) << entries.ErrorText();
  ASSERT_EQ(entries->size(), 4u);
  const std::vector<std::tuple<std::string, std::string, std::size_t>> expected = {
      {"port", "7000", 4}, {"motd", "hello # not a comment", 5}, {"name", "", 7}, {"server-name", "a = b", 8}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*entries)[i].key, std::get<0>(expected[i]));
    EXPECT_EQ((*entries)[i].value, std::get<1>(expected[i]));
    EXPECT_EQ((*entries)[i].line, std::get<2>(expected[i]));
  }
}

TEST(ConfigFile, BadLinesNameFileAndLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"port = 1\nlisten 127.0.0.1\n", "f.conf:2: expected 'key = value'"},
      {"\n\n= 5\n", "f.conf:3: '' is not a key"},
      {"max connections = 3\n", "f.conf:1: 'max connections' is not a key"},
      {"port.x = 3\n", "f.conf:1: 'port.x' is not a key"},
  };
  for (const auto& [text, message] : cases) {
    auto entries = ParseConfigText(text, "f.conf");
    ASSERT_FALSE(entries) << text;
    EXPECT_TRUE(entries.ErrorText().starts_with(message)) << entries.ErrorText();
  }
}

// A configuration file in a fresh directory.
class ConfigOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "config-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string Write(const std::string& text) {
    const std::string path = directory_ + "/server.conf";
    std::ofstream(path) << text;
    return path;
  }

  std::string directory_;
};

TEST_F(ConfigOptions, EveryKeyIsAnOptionAndTheCommandLineOverridesTheFile) {
  const std::string path =
      Write("listen = ::1\nport = 7000\nmotd = from the file\nverbose = yes\nmax-connections = 5\n");
  auto fromFile = ParseOptions({"--config", path});
  ASSERT_TRUE(fromFile) << fromFile.ErrorText();
  EXPECT_EQ(fromFile->address, "::1");
  EXPECT_EQ(fromFile->port, 7000);
  EXPECT_EQ(fromFile->motd, "from the file");
  EXPECT_TRUE(fromFile->verbose);
  EXPECT_EQ(fromFile->maxConnections, 5u);

  // The command line wins wherever it stands relative to --config.
  auto overridden = ParseOptions({"--port", "7001", "--config=" + path, "--motd", "from the command line"});
  ASSERT_TRUE(overridden) << overridden.ErrorText();
  EXPECT_EQ(overridden->port, 7001);
  EXPECT_EQ(overridden->motd, "from the command line");
  EXPECT_EQ(overridden->address, "::1");
}

TEST_F(ConfigOptions, BadEntriesNameFileLineAndKey) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"port = 7000\nprot = 7001\n", ":2: unknown key 'prot'"},
      {"# port\nport = 70000\n", ":2: port: "},
      {"verbose = maybe\n", ":1: verbose takes yes or no"},
      {"max-connections = 0\n", ":1: max-connections: "},
      {"config = other.conf\n", ":1: unknown key 'config'"},
      {"help = yes\n", ":1: unknown key 'help'"},
      {"motd-file = /nonexistent/motd\n", ":1: motd-file: cannot read"},
  };
  for (const auto& [text, message] : cases) {
    const std::string path = Write(text);
    auto parsed = ParseOptions({"--config", path});
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.ErrorText().find(path + message), 0u) << parsed.ErrorText();
  }
  auto missing = ParseOptions({"--config", directory_ + "/none.conf"});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.ErrorText().find(directory_ + "/none.conf"), std::string::npos) << missing.ErrorText();
  EXPECT_FALSE(ParseOptions({"--config"}));
  EXPECT_FALSE(ParseOptions({"--config="}));
  // --help and --version answer without reading the file.
  EXPECT_TRUE(ParseOptions({"--config", directory_ + "/none.conf", "--help"}));
  EXPECT_TRUE(ParseOptions({"--config", directory_ + "/none.conf", "--version"}));
}

// The example file that is installed: as shipped (all commented out) it changes nothing, and every setting it
// shows is accepted once uncommented.
TEST_F(ConfigOptions, ShippedExampleParsesCommentedAndUncommented) {
  std::ifstream in(KSS_EXAMPLE_CONFIG);
  ASSERT_TRUE(in) << KSS_EXAMPLE_CONFIG;
  std::stringstream shipped;
  shipped << in.rdbuf();
  auto asShipped = ParseOptions({"--config", KSS_EXAMPLE_CONFIG});
  ASSERT_TRUE(asShipped) << asShipped.ErrorText();
  EXPECT_EQ(asShipped->port, ParseOptions({})->port);
  EXPECT_EQ(asShipped->address, ParseOptions({})->address);

  std::string uncommented;
  std::size_t settings = 0;
  for (std::string line; std::getline(shipped, line);) {
    if (line.starts_with("#") && line.find(" = ") != std::string::npos && line[1] != ' ') {
      line.erase(0, 1);
      if (line.starts_with("motd-file")) continue;  // names a file that need not exist here
      ++settings;
    }
    uncommented += line + "\n";
  }
  EXPECT_GE(settings, 10u);
  auto all = ParseOptions({"--config", Write(uncommented)});
  ASSERT_TRUE(all) << all.ErrorText();
}

}  // namespace
}  // namespace silc::server
