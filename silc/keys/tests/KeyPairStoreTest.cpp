// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/KeyPairStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "KeyFileDir.h"
#include "TestKey.h"
#include "silc/keys/FileIo.h"
#include "silc/keys/KeyFiles.h"

namespace silc::keys {
namespace {

namespace fs = std::filesystem;

const Identifier kOwner = DefaultIdentifier("user", "host.example", "A User");

class KeyPairStoreTest : public test::KeyFileDir {
 protected:
  void SetUp() override {
    KeyFileDir::SetUp();
    pub_ = Path("k.pub");
    prv_ = Path("k.prv");
  }

  // Every file in the directory with its bytes.
  std::map<std::string, Bytes> Contents() const {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(dir_))
      files[entry.path().filename().string()] = *ReadWholeFile(entry.path().string(), 1 << 20);
    return files;
  }

  std::string pub_, prv_;
};

TEST_F(KeyPairStoreTest, APairThatDoesNotLoadIsLeftAsItIsAndTheFailureNamesFileAndFault) {
  auto overwrite = [](const std::string& path, std::string_view text) { std::ofstream(path) << text; };
  struct Case {
    const char* what;
    std::string_view passphrase;
    std::function<void()> spoil;
    KeyFileFault fault;
    std::string file;
  };
  const Case cases[] = {
      {"wrong passphrase", "", [] {}, KeyFileFault::WrongPassphrase, prv_},
      {"private file cut short", "secret", [&] { fs::resize_file(prv_, 60); }, KeyFileFault::Damaged, prv_},
      {"public file of another program", "secret", [&] { overwrite(pub_, "ssh-rsa AAAA\n"); },
       KeyFileFault::NotAKeyFile, pub_},
      {"public half of another pair", "secret",
       [&] {
         fs::copy_file(std::string(KSS_KEY_FIXTURES) + "/fixture.pub", pub_, fs::copy_options::overwrite_existing);
       },
       KeyFileFault::Damaged, prv_},
      {"private file gone", "secret", [&] { fs::remove(prv_); }, KeyFileFault::Missing, prv_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_TRUE(SaveKeyPair(test::SharedKeyPair(), pub_, prv_, "secret"));
    c.spoil();
    const auto before = Contents();

    auto loaded = LoadOrCreateKeyPair(pub_, prv_, c.passphrase, kOwner, 1024);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.GetError().fault, c.fault) << loaded.ErrorText();
    EXPECT_EQ(loaded.GetError().file, c.file);
    EXPECT_EQ(Contents(), before);  // nothing written, nothing added

    const std::string line = DescribeKeyPairFailure(loaded.GetError(), pub_, prv_, "set THE_PASSPHRASE");
    EXPECT_NE(line.find(c.file), std::string::npos) << line;
    EXPECT_NE(line.find("move " + pub_ + " and " + prv_ + " away"), std::string::npos) << line;
    EXPECT_EQ(line.find("THE_PASSPHRASE") != std::string::npos, c.fault == KeyFileFault::WrongPassphrase) << line;
  }
}

TEST_F(KeyPairStoreTest, APairIsMadeOnlyWhereNoneIsAndAPrivateFileOpenToOthersIsNamed) {
  auto made = LoadOrCreateKeyPair(pub_, prv_, "pw", kOwner, 1024);
  ASSERT_TRUE(made) << made.ErrorText();
  EXPECT_TRUE(made->notes.created);
  EXPECT_EQ(made->notes.warning, "");
  EXPECT_EQ(fs::status(prv_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const auto files = Contents();

  for (const mode_t mode : {0600, 0640, 0604, 0610}) {
    ASSERT_EQ(::chmod(prv_.c_str(), mode), 0);
    auto loaded = LoadOrCreateKeyPair(pub_, prv_, "pw", kOwner, 1024);
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    EXPECT_FALSE(loaded->notes.created);
    EXPECT_EQ(loaded->pair.Public(), made->pair.Public());
    EXPECT_EQ(loaded->notes.warning.empty(), mode == 0600) << std::oct << mode;
    if (mode != 0600) {
      EXPECT_NE(loaded->notes.warning.find("chmod 600 " + prv_), std::string::npos) << loaded->notes.warning;
    }
  }
  EXPECT_EQ(Contents(), files);
}

}  // namespace
}  // namespace silc::keys
