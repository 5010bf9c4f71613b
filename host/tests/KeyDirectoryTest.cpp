// SPDX-License-Identifier: Apache-2.0
#include "host/KeyDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace Kestrova::host {
namespace {

class KeyDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kss-host-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(base); }

  static unsigned Mode(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
  }

  std::string base;
};

TEST_F(KeyDirectoryTest, CreatesAMissingDirectoryOwnerOnly) {
  const std::string path = base + "/keys";
  EXPECT_FALSE(PreparePrivateDirectory(path));
  EXPECT_EQ(Mode(path), 0700u);
  EXPECT_FALSE(PreparePrivateDirectory(path));  // already there
}

TEST_F(KeyDirectoryTest, TakesGroupAndOtherPermissionsAway) {
  const std::string path = base + "/open";
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  ASSERT_EQ(chmod(path.c_str(), 0775), 0);
  EXPECT_FALSE(PreparePrivateDirectory(path));
  EXPECT_EQ(Mode(path), 0700u);
}

TEST_F(KeyDirectoryTest, RefusesWhatCannotHoldKeys) {
  const std::string file = base + "/file";
  std::ofstream(file) << "x";
  const auto notDirectory = PreparePrivateDirectory(file);
  ASSERT_TRUE(notDirectory);
  EXPECT_NE(notDirectory->find("is not a directory"), std::string::npos);
  const auto unreachable = PreparePrivateDirectory(base + "/missing/keys");
  ASSERT_TRUE(unreachable);
  EXPECT_NE(unreachable->find("cannot create key directory"), std::string::npos);
}

TEST(KeyDirectory, GivesThePathWithoutTrailingSeparators) {
  const struct {
    const char* set;
    const char* expected;
  } cases[] = {{"/home/u/keys", "/home/u/keys"}, {"/home/u/keys//", "/home/u/keys"}, {"/", "/"}, {"rel/", "rel"}};
  for (const auto& c : cases) EXPECT_STREQ(KeyDirectory(c.set).GetDirectory(), c.expected) << c.set;
  KeyDirectory keys("/a");
  KIDirectoryProvider* face = &keys;
  EXPECT_EQ(face->QueryInterface(KIDirectoryProvider::kId), face);
}

}  // namespace
}  // namespace Kestrova::host
