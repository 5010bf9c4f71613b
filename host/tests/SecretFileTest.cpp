// SPDX-License-Identifier: Apache-2.0
#include "host/SecretFile.h"

#include <gtest/gtest.h>

#include <string>

#include "host/ConfigurationElement.h"
#include "host/tests/FileDirTest.h"

namespace Kestrova::host {
namespace {

class SecretFileTest : public FileDirTest {
 protected:
  std::string File(const std::string& bytes, const std::string& name = "secret") { return WriteFile(name, bytes); }
};

TEST_F(SecretFileTest, TheSecretIsTheFileWithoutOneFinalLineEnd) {
  const std::string largest(64 * 1024, 'k');
  const struct {
    std::string file;
    std::string secret;
  } cases[] = {
      {"s3cret", "s3cret"},   {"s3cret\n", "s3cret"},           {"s3cret\r\n", "s3cret"}, {"s3cret\n\n", "s3cret\n"},
      {"", ""},               {" two words \n", " two words "}, {largest, largest},
  };
  for (const auto& c : cases) {
    const auto read = ReadSecretFile(File(c.file), "channel secret");
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.file.substr(0, 20);
    EXPECT_EQ(std::get<std::string>(read), c.secret) << c.file.substr(0, 20);
  }
}

TEST_F(SecretFileTest, RefusesAMissingFileOneTooLargeAndOneWithANulByte) {
  using namespace std::string_literals;
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {directory + "/missing", "cannot read the server passphrase file " + directory + "/missing: "},
      {File(std::string(64 * 1024 + 1, 'k'), "large"), "is larger than 64 KiB"},
      {File("a\0b"s, "nul"), "holds a NUL byte"},
  };
  for (const auto& c : cases) {
    const auto read = ReadSecretFile(c.path, "server passphrase");
    ASSERT_TRUE(std::holds_alternative<SecretFileError>(read)) << c.reason;
    EXPECT_NE(std::get<SecretFileError>(read).message.find(c.reason), std::string::npos)
        << std::get<SecretFileError>(read).message;
  }
}

TEST(WipeSecrets, OverwritesTheSecretsInTheConfigurationAndNothingElse) {
  Options options;
  options.channel = "room";
  auto configuration = ConfigurationElement(options, {"s3cret", "pass"});
  WipeSecrets(*configuration);
  const char* secret = configuration->FirstChild("channel-secret")->FirstChild()->Value();
  EXPECT_EQ(std::string(secret, 6), std::string(6, '\0'));
  const char* passphrase = configuration->FirstChild("server-passphrase")->FirstChild()->Value();
  EXPECT_EQ(std::string(passphrase, 4), std::string(4, '\0'));
  EXPECT_EQ(WriteXml(configuration->FirstChild("channel")), "<channel>room</channel>");

  auto without = ConfigurationElement(options);
  WipeSecrets(*without);  // nothing to wipe
  EXPECT_EQ(WriteXml(without.get()), "<configuration><channel>room</channel></configuration>");
}

}  // namespace
}  // namespace Kestrova::host
