// SPDX-License-Identifier: Apache-2.0
// The client's key pair through the library: made and saved once, loaded afterwards, guarded by its passphrase.
#include <sys/stat.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "silc/client/Client.h"
#include "silc/client/tests/Recorder.h"

namespace silc::client::testing {
namespace {

TEST(ClientKeyPair, CreatedOnceThenLoadedUnderItsPassphrase) {
  std::string dir = ::testing::TempDir() + "client-keypair-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  std::string pub = dir + "/k.pub", prv = dir + "/k.prv";
  Recorder rec;
  auto client = Client::Create(RecordingOperations(), nullptr, &rec);
  client->SetUserName("alice");
  client->SetHostName("example.test");
  ASSERT_TRUE(client->Init());

  EXPECT_FALSE(client->LoadKeyPair(pub, prv, "pw"));  // nothing there yet, and it says why
  EXPECT_FALSE(rec.says.empty());
  EXPECT_FALSE(client->HasKeyPair());
  ASSERT_TRUE(client->CreateKeyPair("", 1024, pub, prv, "", "pw"));
  EXPECT_TRUE(client->HasKeyPair());
  struct stat st{};
  ASSERT_EQ(::stat(prv.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto again = Client::Create(RecordingOperations(), nullptr, &rec);
  EXPECT_FALSE(again->LoadKeyPair(pub, prv, "wrong"));
  EXPECT_TRUE(again->LoadKeyPair(pub, prv, "pw"));
  EXPECT_FALSE(again->CreateKeyPair("dsa", 1024, pub, prv, "", ""));  // only RSA
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace silc::client::testing
