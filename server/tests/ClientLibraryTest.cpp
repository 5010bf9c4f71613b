// Our client library against the server process: connect, join, and messages with nicknames resolved.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/tests/ServerProcess.h"
#include "silc/client/Client.h"

namespace silc::server::testing {
namespace {

using namespace std::chrono_literals;

// One library client that joins a channel once connected and records what it reads.
struct Member {
  std::string nickname;
  std::string channelName;
  std::unique_ptr<client::Client> client;
  client::Connection* conn = nullptr;
  client::ChannelEntry* channel = nullptr;
  bool failed = false;
  std::vector<std::pair<std::string, std::string>> messages;  // sender nickname, text
  std::vector<std::string> joinedNicks;
};

Member& Of(client::Client* c) { return *static_cast<Member*>(c->Application()); }

client::ClientOperations Operations() {
  client::ClientOperations ops{};
  ops.connected = [](client::Client* c, client::Connection* conn, client::ConnectionStatus status) {
    Member& m = Of(c);
    if (status != client::ConnectionStatus::Success) {
      m.failed = true;
      return;
    }
    m.conn = conn;
    Bytes self = client::EncodeClientIdPayload(*conn);
    c->SendCommand(conn, 14, 0, {{1, AsBytes(m.channelName)}, {2, self}});
  };
  ops.commandReply = [](client::Client* c, client::Connection*, bool success, const client::CommandReply& reply) {
    if (reply.command == 14 && success && reply.status == 0) Of(c).channel = reply.channel;
  };
  ops.channelMessage = [](client::Client* c, client::Connection*, client::ClientEntry* sender, client::ChannelEntry*,
                          std::uint16_t, ByteView message, const client::SignatureCheck&) {
    Of(c).messages.emplace_back(sender ? sender->nickname : "", std::string(AsText(message)));
  };
  ops.notify = [](client::Client* c, client::Connection*, const client::Notification& n) {
    if (n.type == 2 && n.client) Of(c).joinedNicks.push_back(n.client->nickname);
  };
  return ops;
}

class ClientLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(client::LibraryInit());
    char pattern[] = "/tmp/silc-server-client-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    keyDir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(keyDir); }

  Member& Add(const std::string& nickname) {
    auto member = std::make_unique<Member>();
    member->nickname = nickname;
    member->channelName = "Library-Room";
    static const client::ClientOperations ops = Operations();
    client::ClientParams params;
    params.nickname = nickname;
    member->client = client::Client::Create(ops, &params, member.get());
    member->client->SetUserName(nickname);
    member->client->SetRealName("Library " + nickname);
    EXPECT_TRUE(member->client->Init());
    std::string base = keyDir + "/" + nickname;
    EXPECT_TRUE(member->client->CreateKeyPair("", 0, base + ".pub", base + ".prv", "", ""));
    member->client->ConnectToServer("127.0.0.1", server.Port(), nullptr);
    members.push_back(std::move(member));
    return *members.back();
  }

  // Runs every client until done() holds, for at most 15 s.
  template <class Done>
  bool RunUntil(Done done) {
    auto until = std::chrono::steady_clock::now() + 15s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      for (auto& m : members) m->client->RunOnce();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  ServerProcess server;
  std::string keyDir;
  std::vector<std::unique_ptr<Member>> members;
};

TEST_F(ClientLibrary, ConnectsJoinsAndReadsMessagesWithResolvedNicknames) {
  Member& alice = Add("alice");
  ASSERT_TRUE(RunUntil([&] { return alice.channel || alice.failed; })) << server.Log();
  ASSERT_FALSE(alice.failed) << server.Log();
  Member& bob = Add("bob");
  ASSERT_TRUE(RunUntil([&] { return bob.channel || bob.failed; })) << server.Log();
  ASSERT_FALSE(bob.failed);
  // Alice resolves the newcomer from the JOIN notify.
  ASSERT_TRUE(RunUntil([&] { return !alice.joinedNicks.empty() && alice.joinedNicks.back() == "bob"; }));

  ASSERT_TRUE(alice.client->SendChannelMessage(alice.conn, alice.channel, 0x0080, AsBytes("hello bob")));
  ASSERT_TRUE(bob.client->SendChannelMessage(bob.conn, bob.channel, 0x0080, AsBytes("hello alice")));
  ASSERT_TRUE(RunUntil([&] { return !alice.messages.empty() && !bob.messages.empty(); })) << server.Log();
  EXPECT_EQ(bob.messages, (std::vector<std::pair<std::string, std::string>>{{"alice", "hello bob"}}));
  EXPECT_EQ(alice.messages, (std::vector<std::pair<std::string, std::string>>{{"bob", "hello alice"}}));
  EXPECT_EQ(alice.channel->name, "Library-Room");
  EXPECT_EQ(alice.channel->members.size(), 2u);
}

}  // namespace
}  // namespace silc::server::testing
