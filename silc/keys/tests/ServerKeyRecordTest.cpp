// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/ServerKeyRecord.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "KeyFileDir.h"

namespace silc::keys {
namespace {

class ServerKeyRecordTest : public test::KeyFileDir {
 protected:
  void SetUp() override {
    KeyFileDir::SetUp();
    path = ServerKeyRecordPath(dir_.string(), "server.", "127.0.0.1", 7000);
  }

  std::string Contents() const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::string path;
  const Bytes key{0x00, 0x01, 0xFF, 0x10};
  const Bytes other{0x00, 0x01, 0xFF, 0x11};
};

TEST_F(ServerKeyRecordTest, PathKeepsTheHostInsideTheDirectory) {
  EXPECT_EQ(ServerKeyRecordPath("/k", "p-", "../x_y", 706), "/k/p-..%2Fx%5Fy.706.pub");
  EXPECT_EQ(path, dir_.string() + "/server.127.0.0.1.7000.pub");
}

TEST_F(ServerKeyRecordTest, RecordsTheFirstKeyThenAcceptsOnlyThatKey) {
  EXPECT_EQ(CheckServerKey(path, key).check, ServerKeyCheck::Recorded);
  EXPECT_EQ(Contents(), std::string("\x00\x01\xFF\x10", 4));
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(CheckServerKey(path, key).check, ServerKeyCheck::Matches);
  const ServerKeyOutcome changed = CheckServerKey(path, other);
  EXPECT_EQ(changed.check, ServerKeyCheck::Differs);
  EXPECT_EQ(changed.recorded, key);
  EXPECT_EQ(CheckServerKey(path, ByteView(key).first(3)).check, ServerKeyCheck::Differs);
  EXPECT_EQ(Contents(), std::string("\x00\x01\xFF\x10", 4));  // a refused key does not replace the record
}

TEST_F(ServerKeyRecordTest, LeavesNoTemporaryFileBehind) {
  CheckServerKey(path, key);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"server.127.0.0.1.7000.pub"});
}

TEST_F(ServerKeyRecordTest, ReportsRecordsThatCannotBeReadOrWritten) {
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);  // a directory where the record should be
  EXPECT_EQ(CheckServerKey(path, key).check, ServerKeyCheck::Unreadable);
  EXPECT_EQ(CheckServerKey(Path("missing/record.pub"), key).check, ServerKeyCheck::NotRecorded);

  const std::string big = Path("big.pub");
  std::ofstream(big, std::ios::binary) << std::string(70 * 1024, 'k');
  EXPECT_EQ(CheckServerKey(big, key).check, ServerKeyCheck::Unreadable);
}

TEST(BlobFingerprint, IsTheSha1OfTheBytesInGroupsOfFour) {
  // SHA-1("abc") = a9993e36 4706816a ba3e2571 7850c26c 9cd0d89d
  EXPECT_EQ(BlobFingerprintText(AsBytes("abc")), "A999 3E36 4706 816A BA3E 2571 7850 C26C 9CD0 D89D");
}

}  // namespace
}  // namespace silc::keys
