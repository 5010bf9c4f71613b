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

// What a file gives: its bytes without one final line end, or an error that names the file and the fault.
TEST_F(SecretFileTest, GivesTheFileWithoutItsLineEndOrSaysWhatIsWrong) {
  const std::string longest(64 * 1024, 'k');
  const struct {
    std::string path;
    std::string result;  // the secret, or the start of the error
    bool read;
  } cases[] = {
      {Write("plain", "open sesame"), "open sesame", true},
      {Write("lf", "open sesame\n"), "open sesame", true},
      {Write("crlf", "pw\r\n"), "pw", true},
      {Write("cr", "pw\r"), "pw", true},
      {Write("two", "pw\n\n"), "pw\n", true},
      {Write("longest", longest), longest, true},
      {Path("missing"), "cannot read the passphrase file " + Path("missing") + ": No such file", false},
      {dir_.string(), "cannot read the passphrase file " + dir_.string() + ": Is a directory", false},
      {Write("large", longest + "k"), "the passphrase file " + Path("large") + " is larger than 64 KiB", false},
      {Write("empty", ""), "the passphrase in " + Path("empty") + " is empty", false},
      {Write("line", "\n"), "the passphrase in " + Path("line") + " is empty", false},
      {Write("nul", "a\0b"s), "the passphrase in " + Path("nul") + " is empty or holds a NUL byte", false},
  };
  for (const auto& c : cases) {
    auto read = ReadSecretFile(c.path, "passphrase");
    ASSERT_EQ(read.Ok(), c.read) << c.path << ": " << (read ? "" : read.ErrorText());
    if (c.read) {
      EXPECT_EQ(AsText(read->secret.View()), c.result) << c.path;
      EXPECT_FALSE(read->othersMayRead);
    } else {
      EXPECT_TRUE(read.ErrorText().starts_with(c.result)) << read.ErrorText();
    }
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
