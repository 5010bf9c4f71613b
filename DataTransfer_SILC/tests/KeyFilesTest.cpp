// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/KeyFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace Kestrova {
namespace {

TEST(KeyFiles, KeyPairLivesInTheDirectory) {
  const KeyPairPaths paths = KeyPairIn("/home/u/.kss-host");
  EXPECT_EQ(paths.publicKey, "/home/u/.kss-host/KSS-SILC-Keys.pub");
  EXPECT_EQ(paths.privateKey, "/home/u/.kss-host/KSS-SILC-Keys.prv");
}

TEST(KeyFiles, EveryServerHasItsOwnRecordInsideTheDirectory) {
  const struct {
    silc::client::ServerAddress server;
    const char* path;
  } cases[] = {
      {{"silc.example.net", 706}, "/k/KSS-SILC-Server.silc.example.net.706.pub"},
      {{"silc.example.net", 7000}, "/k/KSS-SILC-Server.silc.example.net.7000.pub"},
      {{"::1", 706}, "/k/KSS-SILC-Server.%3A%3A1.706.pub"},
      {{"../../etc/x", 706}, "/k/KSS-SILC-Server...%2F..%2Fetc%2Fx.706.pub"},
      {{"a_b", 706}, "/k/KSS-SILC-Server.a%5Fb.706.pub"},
      {{"a%5Fb", 706}, "/k/KSS-SILC-Server.a%255Fb.706.pub"},
  };
  for (const auto& c : cases) EXPECT_EQ(ServerKeyPath("/k", c.server), c.path) << c.server.host;
}

class ServerKeyStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kss-keys-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    path = ServerKeyPath(directory, {"127.0.0.1", 7000});
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  std::string Contents() const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::string directory, path;
  const silc::Bytes key{0x00, 0x01, 0xFF, 0x10};
  const silc::Bytes other{0x00, 0x01, 0xFF, 0x11};
};

TEST_F(ServerKeyStoreTest, RecordsTheFirstKeyThenAcceptsOnlyThatKey) {
  EXPECT_EQ(CheckServerKey(path, key), ServerKeyCheck::Recorded);
  EXPECT_EQ(Contents(), std::string("\x00\x01\xFF\x10", 4));
  EXPECT_EQ(CheckServerKey(path, key), ServerKeyCheck::Matches);
  EXPECT_EQ(CheckServerKey(path, other), ServerKeyCheck::Differs);
  EXPECT_EQ(CheckServerKey(path, silc::ByteView(key).first(3)), ServerKeyCheck::Differs);
  EXPECT_EQ(Contents(), std::string("\x00\x01\xFF\x10", 4));  // a refused key does not replace the record
}

TEST_F(ServerKeyStoreTest, LeavesNoTemporaryFileBehind) {
  CheckServerKey(path, key);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"KSS-SILC-Server.127.0.0.1.7000.pub"});
}

TEST_F(ServerKeyStoreTest, ReportsRecordsThatCannotBeReadOrWritten) {
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);  // a directory where the record should be
  EXPECT_EQ(CheckServerKey(path, key), ServerKeyCheck::Unreadable);
  EXPECT_EQ(CheckServerKey(directory + "/missing/record.pub", key), ServerKeyCheck::NotRecorded);

  const std::string big = ServerKeyPath(directory, {"big", 706});
  std::ofstream(big, std::ios::binary) << std::string(70 * 1024, 'k');
  EXPECT_EQ(CheckServerKey(big, key), ServerKeyCheck::Unreadable);
}

}  // namespace
}  // namespace Kestrova
