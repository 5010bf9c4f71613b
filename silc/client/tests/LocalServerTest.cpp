// SPDX-License-Identifier: Apache-2.0
// Two clients of the library meet on a channel of the local server, run as a separate process.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "server/tests/ServerProcess.h"
#include "silc/client/Client.h"
#include "silc/client/tests/Recorder.h"
#include "silc/keys/KeyFiles.h"

namespace silc::client::testing {
namespace {

struct Member {
  Recorder rec;
  std::unique_ptr<Client> client;
  Connection* conn = nullptr;

  explicit Member(const std::string& user) {
    client = Client::Create(RecordingOperations(), nullptr, &rec);
    client->SetUserName(user);
    client->Init();
  }
  ChannelEntry* Channel() const { return rec.replies.empty() ? nullptr : rec.replies.back().channel; }
};

class LocalServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LibraryInit());
    ASSERT_TRUE(server.Running());
    dir = ::testing::TempDir() + "local-server-keys-" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void Start(Member& m, const std::string& name) {
    ASSERT_TRUE(m.client->CreateKeyPair("", 1024, dir + "/" + name + ".pub", dir + "/" + name + ".prv", "", ""));
    m.conn = m.client->ConnectToServer("127.0.0.1", server.Port(), nullptr);
  }

  // Passes over both clients until done() or a wall-clock limit that only stops a broken test from hanging.
  template <class Done>
  void RunUntil(Done done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < limit) {
      alice.client->RunOnce();
      bob.client->RunOnce();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void Join(Member& m) {
    Bytes ownId = EncodeClientIdPayload(*m.conn);
    m.client->SendCommand(m.conn, 14, 0, {{1, AsBytes("kss-test")}, {2, ownId}});
  }

  server::testing::ServerProcess server;
  std::string dir;
  Member alice{"alice"}, bob{"bob"};
};

TEST_F(LocalServerTest, TwoClientsJoinAndExchangeMessages) {
  Start(alice, "alice");
  Start(bob, "bob");
  RunUntil([&] { return !alice.rec.connected.empty() && !bob.rec.connected.empty(); });
  ASSERT_EQ(alice.rec.connected, std::vector<ConnectionStatus>{ConnectionStatus::Success}) << server.Log();
  ASSERT_EQ(bob.rec.connected, std::vector<ConnectionStatus>{ConnectionStatus::Success}) << server.Log();

  Join(alice);
  RunUntil([&] { return alice.Channel() != nullptr; });
  Join(bob);
  auto bobJoined = [&] { return !alice.rec.notes.empty() && alice.rec.notes.back().nick == "bob"; };
  RunUntil([&] { return bob.Channel() != nullptr && bobJoined(); });
  ASSERT_NE(alice.Channel(), nullptr);
  ASSERT_NE(bob.Channel(), nullptr) << server.Log();
  EXPECT_EQ(bob.Channel()->members.size(), 2u);
  EXPECT_EQ(alice.rec.notes.back().type, 2);  // bob's JOIN, with his nickname

  ASSERT_TRUE(alice.client->SendChannelMessage(alice.conn, alice.Channel(), 0x0080, AsBytes("<chunk id='a'/>")));
  ASSERT_TRUE(bob.client->SendChannelMessage(bob.conn, bob.Channel(), 0, AsBytes("hi alice")));
  RunUntil([&] { return !alice.rec.messages.empty() && !bob.rec.messages.empty(); });
  ASSERT_EQ(bob.rec.messages.size(), 1u) << server.Log();
  EXPECT_EQ(bob.rec.messages[0].nick, "alice");
  EXPECT_EQ(bob.rec.messages[0].flags, 0x0080);
  EXPECT_EQ(bob.rec.messages[0].text, "<chunk id='a'/>");
  ASSERT_EQ(alice.rec.messages.size(), 1u);
  EXPECT_EQ(alice.rec.messages[0].nick, "bob");
  EXPECT_EQ(alice.rec.messages[0].text, "hi alice");

  // Bob leaves by closing his connection: alice sees him go, and the channel still works under the new key.
  bob.client->CloseConnection(bob.conn);
  RunUntil([&] { return alice.Channel()->members.size() == 1; });
  EXPECT_EQ(alice.Channel()->members.size(), 1u);
  EXPECT_TRUE(alice.rec.disconnected.empty());
}

}  // namespace
}  // namespace silc::client::testing
