// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/SecretFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "silc/keys/tests/KeyFileDir.h"

namespace silc::keys::test {
namespace {

using namespace std::string_literals;

class SecretFileTest : public KeyFileDir {
 protected:
  std::string Write(const char* name, const std::string& bytes, mode_t mode = 0600) {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
    return path;
  }
};

TEST_F(SecretFileTest, TheSecretIsTheFileWithoutOneFinalLineEnd) {
  const std::string largest(64 * 1024, 'k');
  const struct {
    std::string file;
    std::string secret;
  } cases[] = {
      {"open sesame", "open sesame"}, {"open sesame\n", "open sesame"}, {"pw\r\n", "pw"},
      {"pw\r", "pw"},                 {"pw\n\n", "pw\n"},                {largest, largest},
  };
  for (const auto& c : cases) {
    auto read = ReadSecretFile(Write("secret", c.file), "passphrase");
    ASSERT_TRUE(read) << read.ErrorText();
    EXPECT_EQ(AsText(read->secret.View()), c.secret) << c.file.substr(0, 20);
    EXPECT_FALSE(read->othersMayRead);
  }
}

TEST_F(SecretFileTest, RefusesWhatCannotBeASecretAndNamesTheFile) {
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {Path("missing"), "cannot read the passphrase file " + Path("missing") + ": No such file"},
      {dir_.string(), "cannot read the passphrase file " + dir_.string() + ": Is a directory"},
      {Write("large", std::string(64 * 1024 + 1, 'k')), "the passphrase file " + Path("large") + " is larger than"},
      {Write("empty", ""), "the passphrase in " + Path("empty") + " is empty"},
      {Write("line", "\n"), "the passphrase in " + Path("line") + " is empty"},
      {Write("nul", "a\0b"s), "the passphrase in " + Path("nul") + " is empty or holds a NUL byte"},
  };
  for (const auto& c : cases) {
    auto read = ReadSecretFile(c.path, "passphrase");
    ASSERT_FALSE(read) << c.path;
    EXPECT_TRUE(read.ErrorText().starts_with(c.error)) << read.ErrorText();
  }
}

TEST_F(SecretFileTest, SaysWhenOthersMayReadTheFile) {
  for (mode_t mode : {0640, 0604}) {
    auto read = ReadSecretFile(Write("open", "pw", mode), "passphrase");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->othersMayRead) << std::oct << mode;
  }
}

}  // namespace
}  // namespace silc::keys::test
