// SPDX-License-Identifier: Apache-2.0
// Our client library against the server process: connect, join, and messages with nicknames resolved.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/tests/ServerProcess.h"
#include "silc/client/Client.h"
#include "silc/keys/KeyFiles.h"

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
  std::vector<std::pair<std::uint8_t, std::uint8_t>> replies;  // command, status
  int modeChanges = 0;
  // Connection authentication: the answer (the method the server asks for, when not set) and the passphrase.
  std::optional<client::AuthMethod> answer;
  std::string passphrase;
  std::vector<client::AuthMethod> requested;
  std::vector<std::uint32_t> authFailures;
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
    Of(c).replies.emplace_back(reply.command, reply.status);
  };
  ops.channelMessage = [](client::Client* c, client::Connection*, client::ClientEntry* sender, client::ChannelEntry*,
                          std::uint16_t, ByteView message, const client::SignatureCheck&) {
    Of(c).messages.emplace_back(sender ? sender->nickname : "", std::string(AsText(message)));
  };
  ops.getAuthMethod = [](client::Client* c, client::Connection*, std::string_view, std::uint16_t,
                         client::AuthMethod requested, client::AuthMethodCompletion done, void* context) {
    Member& m = Of(c);
    m.requested.push_back(requested);
    const client::AuthMethod method = m.answer.value_or(requested);
    done(true, method, method == client::AuthMethod::Passphrase ? AsBytes(m.passphrase) : ByteView{}, context);
  };
  ops.failure = [](client::Client* c, client::Connection*, client::FailureKind kind, std::uint32_t status) {
    if (kind == client::FailureKind::Authentication) Of(c).authFailures.push_back(status);
  };
  ops.notify = [](client::Client* c, client::Connection*, const client::Notification& n) {
    if (n.type == 2 && n.client) Of(c).joinedNicks.push_back(n.client->nickname);
    if (n.type == 7) ++Of(c).modeChanges;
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

  Member& Joined(const std::string& nickname) {
    Member& m = Add(nickname);
    EXPECT_TRUE(RunUntil([&] { return m.channel || m.failed; })) << server.Log();
    EXPECT_FALSE(m.failed);
    return m;
  }

  // Adds a member with its key pair (made on first use, kept in keyDir as NICKNAME.pub and .prv) that connects
  // to the server on port, or to the fixture's server; `arrange` sets it up before it connects.
  Member& Add(const std::string& nickname, std::uint16_t port = 0,
              const std::function<void(Member&)>& arrange = nullptr) {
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
    EXPECT_TRUE(member->client->LoadOrCreateKeyPair(base + ".pub", base + ".prv", ""));
    if (arrange) arrange(*member);
    member->client->ConnectToServer("127.0.0.1", port != 0 ? port : server.Port(), nullptr);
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

  void RunFor(std::chrono::milliseconds span) {
    auto until = std::chrono::steady_clock::now() + span;
    RunUntil([&] { return std::chrono::steady_clock::now() > until; });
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

using Messages = std::vector<std::pair<std::string, std::string>>;
constexpr std::uint8_t kCmode = 17, kNoChannelPriv = 39;

bool Replied(const Member& m, std::uint8_t command, std::uint8_t status) {
  return std::find(m.replies.begin(), m.replies.end(), std::pair{command, status}) != m.replies.end();
}

// The founder sets the private-key mode; members holding the secret read each other, a member without it and
// one with another secret read nothing, and nobody without operator rights can change the mode.
TEST_F(ClientLibrary, PrivateKeyModeHidesMessagesFromMembersWithoutTheSecret) {
  Member& alice = Joined("alice");
  ASSERT_NE(alice.client->AddChannelPrivateKey(alice.conn, alice.channel, silc::client::ChannelSecretKey::FromSecret(AsBytes("s3cret"))), 0u);
  ASSERT_NE(alice.client->SetChannelMode(alice.conn, alice.channel,
                                         alice.channel->mode | client::kChannelModePrivateKey),
            0);
  ASSERT_TRUE(RunUntil([&] { return Replied(alice, kCmode, 0); })) << server.Log();
  EXPECT_EQ(alice.channel->mode, client::kChannelModePrivateKey);

  // Joining a channel in private-key mode gets no channel key and is a normal join.
  Member& bob = Joined("bob");
  Member& carol = Joined("carol");
  Member& dave = Joined("dave");
  EXPECT_EQ(bob.channel->mode, client::kChannelModePrivateKey);
  ASSERT_NE(bob.client->AddChannelPrivateKey(bob.conn, bob.channel, silc::client::ChannelSecretKey::FromSecret(AsBytes("s3cret"))), 0u);
  ASSERT_NE(dave.client->AddChannelPrivateKey(dave.conn, dave.channel, silc::client::ChannelSecretKey::FromSecret(AsBytes("another"))), 0u);
  EXPECT_FALSE(carol.client->SendChannelMessage(carol.conn, carol.channel, 0, AsBytes("no key to send with")));
  ASSERT_TRUE(RunUntil([&] { return alice.joinedNicks.size() == 4 && bob.joinedNicks.size() == 3; }));  // each sees its own join too

  ASSERT_TRUE(alice.client->SendChannelMessage(alice.conn, alice.channel, 0, AsBytes("for bob only")));
  ASSERT_TRUE(bob.client->SendChannelMessage(bob.conn, bob.channel, 0, AsBytes("for alice only")));
  ASSERT_TRUE(RunUntil([&] { return !alice.messages.empty() && !bob.messages.empty(); })) << server.Log();
  // Not a member with the key may change the mode back.
  carol.client->SetChannelMode(carol.conn, carol.channel, 0);
  ASSERT_TRUE(RunUntil([&] { return Replied(carol, kCmode, kNoChannelPriv); }));
  RunFor(200ms);
  EXPECT_EQ(bob.messages, (Messages{{"alice", "for bob only"}}));
  EXPECT_EQ(alice.messages, (Messages{{"bob", "for alice only"}}));
  EXPECT_TRUE(carol.messages.empty());
  EXPECT_TRUE(dave.messages.empty());
  EXPECT_EQ(carol.channel->mode, client::kChannelModePrivateKey);
  EXPECT_EQ(bob.modeChanges, 0);  // set before bob came
}

// Clearing the mode tells every member and brings a fresh channel key; a private-only member keeps to its
// private key all the same.
TEST_F(ClientLibrary, ClearingPrivateKeyModeBringsBackTheChannelKeyExceptForPrivateOnlyMembers) {
  Member& alice = Joined("alice");
  alice.client->AddChannelPrivateKey(alice.conn, alice.channel, silc::client::ChannelSecretKey::FromSecret(AsBytes("s3cret")));
  alice.client->SetChannelMode(alice.conn, alice.channel, client::kChannelModePrivateKey);
  ASSERT_TRUE(RunUntil([&] { return Replied(alice, kCmode, 0); }));
  Member& bob = Joined("bob");
  Member& carol = Joined("carol");
  bob.client->AddChannelPrivateKey(bob.conn, bob.channel, silc::client::ChannelSecretKey::FromSecret(AsBytes("s3cret")));
  ASSERT_TRUE(bob.client->SetChannelPrivateOnly(bob.conn, bob.channel, true));
  ASSERT_TRUE(RunUntil([&] { return alice.joinedNicks.size() == 3; }));

  alice.client->SetChannelMode(alice.conn, alice.channel, 0);
  ASSERT_TRUE(RunUntil([&] {
    return alice.modeChanges == 2 && carol.modeChanges == 1 && bob.modeChanges == 1 &&
           carol.client->MaxChannelMessage(carol.conn, carol.channel) > 0;
  })) << server.Log();
  EXPECT_EQ(bob.channel->mode, 0u);
  EXPECT_EQ(alice.modeChanges, 2);  // she set it and cleared it

  ASSERT_TRUE(carol.client->SendChannelMessage(carol.conn, carol.channel, 0, AsBytes("in the open")));
  EXPECT_FALSE(bob.client->SendChannelMessage(bob.conn, bob.channel, 0, AsBytes("never in the open")));
  ASSERT_TRUE(RunUntil([&] { return !alice.messages.empty(); })) << server.Log();
  RunFor(200ms);
  EXPECT_EQ(alice.messages, (Messages{{"carol", "in the open"}}));
  EXPECT_TRUE(bob.messages.empty());
}

// A server that asks for a passphrase, for a key, or for either admits the clients that give one it holds; every
// other is refused with the authentication failure and one log line. Who may connect changes on SIGHUP.
TEST_F(ClientLibrary, ServerAdmitsOnlyClientsWithThePassphraseOrAnAllowedKey) {
  using client::AuthMethod;
  const std::string allowed = keyDir + "/allowed", passphrase = keyDir + "/passphrase", config = keyDir + "/conf";
  std::filesystem::create_directories(allowed);
  std::ofstream(passphrase) << "open sesame\n";
  std::filesystem::permissions(passphrase, std::filesystem::perms::owner_read);
  auto arranged = [&](std::optional<AuthMethod> answer, std::string secret) {
    return [=](Member& m) { m.answer = answer, m.passphrase = secret; };
  };
  // Made before the server reads the directory: alice's key is allowed, mallory's is not.
  for (const char* nick : {"alice", "mallory"}) {
    auto pair = keys::KeyPair::Generate(keys::DefaultIdentifier(nick, "localhost", nick), 1024);
    ASSERT_TRUE(pair);
    ASSERT_TRUE(keys::SaveKeyPair(*pair, keyDir + "/" + nick + ".pub", keyDir + "/" + nick + ".prv", ""));
  }
  std::filesystem::copy_file(keyDir + "/alice.pub", allowed + "/alice.pub");
  for (const char* half : {".pub", ".prv"})
    std::filesystem::copy_file(keyDir + "/alice" + half, keyDir + "/alicia" + half);  // her key, another nickname
  const auto filled = [&](std::string settings) {
    for (auto at = settings.find("PASS"); at != std::string::npos; at = settings.find("PASS"))
      settings.replace(at, 4, passphrase);
    for (auto at = settings.find("KEYS"); at != std::string::npos; at = settings.find("KEYS"))
      settings.replace(at, 4, allowed);
    return settings;
  };

  struct Visitor {
    const char* nick;
    std::optional<AuthMethod> answer;  // none: as the server asks
    const char* passphrase;
    bool admitted;
  };
  const struct {
    const char* settings;
    AuthMethod asked;
    std::vector<Visitor> visitors;
  } rounds[] = {
      {"passphrase-file = PASS\n",
       AuthMethod::Passphrase,
       {{"right", {}, "open sesame", true}, {"wrong", {}, "open sesam", false}, {"none", AuthMethod::None, "", false}}},
      {"allowed-keys = KEYS\n", AuthMethod::PublicKey, {{"alice", {}, "", true}, {"mallory", {}, "", false}}},
      {"passphrase-file = PASS\nallowed-keys = KEYS\n",
       AuthMethod::PublicKey,
       {{"alicia", {}, "", true}, {"carol", AuthMethod::Passphrase, "open sesame", true}, {"mallory", {}, "", false}}},
  };
  std::unique_ptr<ServerProcess> gate;
  std::size_t refused = 0, reloads = 0;
  for (const auto& round : rounds) {
    std::ofstream(config) << filled(round.settings);
    if (!gate) {
      gate = std::make_unique<ServerProcess>(std::vector<std::string>{"--config", config});
      ASSERT_TRUE(gate->Running());
    } else {
      gate->Signal(SIGHUP);
      ++reloads;
      ASSERT_TRUE(RunUntil([&] { return gate->LogCount("reload: done") == reloads; })) << gate->Log();
    }
    for (const Visitor& c : round.visitors) {
      SCOPED_TRACE(std::string(round.settings) + " " + c.nick);
      Member& m = Add(c.nick, gate->Port(), arranged(c.answer, c.passphrase));
      ASSERT_TRUE(RunUntil([&] { return m.channel || m.failed; })) << gate->Log();
      EXPECT_EQ(m.requested, std::vector<AuthMethod>{round.asked});
      EXPECT_EQ(m.channel != nullptr, c.admitted) << gate->Log();
      EXPECT_EQ(m.authFailures, c.admitted ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{1});
      if (!c.admitted) ++refused;
      ASSERT_TRUE(RunUntil([&] { return gate->LogCount("dropping: Authentication failed: ") == refused; }))
          << gate->Log();
    }
  }
  const std::string log = gate->Log();
  EXPECT_NE(log.find("dropping: Authentication failed: no matching passphrase\n"), std::string::npos) << log;
  EXPECT_NE(log.find("dropping: Authentication failed: no matching passphrase, public key "), std::string::npos);
  EXPECT_EQ(log.find("open sesam"), std::string::npos);  // no passphrase, right or wrong, is ever logged
}

}  // namespace
}  // namespace silc::server::testing
