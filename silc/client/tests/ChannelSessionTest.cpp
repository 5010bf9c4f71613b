// SPDX-License-Identifier: Apache-2.0
// Channel sessions against the local server, run as a separate process that the tests kill, restart, or replace:
// reconnection, failover, the queue while away, a kick, a changed server key, and a private channel after a rejoin.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <thread>

#include "server/tests/ServerProcess.h"
#include "silc/client/ChannelSession.h"
#include "silc/wire/ChannelMessage.h"
#include "silc/wire/Command.h"
#include "silc/wire/Ids.h"
#include "silc/wire/Notify.h"

namespace silc::client::testing {
namespace {

using namespace std::chrono_literals;
using server::testing::ServerProcess;

Bytes Copy(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A program on a session: what it was told, in order.
class Member final : public ChannelSession::Events {
 public:
  Member(std::string name, ChannelSession::Settings settings) : name_(std::move(name)) {
    session = std::make_unique<ChannelSession>(std::move(settings), *this);
    session->GetClient().SetNickname(name_);
    session->GetClient().Init();
  }

  void Say(MessageType, std::string_view text) override { says.emplace_back(text); }
  bool AcceptServerKey(const ServerAddress& server, ByteView key) override {
    const std::string where = ServerText(server);
    auto [known, fresh] = keys.emplace(where, Bytes(key.begin(), key.end()));
    return fresh || std::ranges::equal(known->second, key);
  }
  void Authenticate(const ServerAddress&, AuthMethod, AuthMethodCompletion completion, void* context) override {
    completion(true, AuthMethod::None, {}, context);
  }
  void AuthenticationRefused(const ServerAddress&) override {}
  void Connected(const ServerAddress& server, Connection&) override { servers.push_back(ServerText(server)); }
  void Joined(ChannelEntry&, bool rejoined) override { ++(rejoined ? rejoins : joins); }
  bool AdmitData(const ClientEntry&, std::uint16_t, const SignatureCheck&) override { return true; }
  void Message(const ClientEntry&, std::uint16_t, ByteView message, const SignatureCheck&) override {
    received.emplace_back(AsText(message));
  }
  void FragmentDropped(const ClientEntry&, PartialAssembler::Outcome) override {}
  void Notify(const Notification&) override {}
  void CommandFailed(std::uint8_t, std::uint8_t) override {}
  void CommandReplied(bool, const CommandReply&) override {}
  void SendingHeld(std::string_view why) override { held.emplace_back(why); }
  void Lost(const Loss& loss) override { losses.push_back(loss); }
  void Ended(std::string_view why) override { ended = why; }
  void PrivateMessage(const ClientEntry& sender, std::uint16_t, ByteView message, const SignatureCheck&) override {
    privates.push_back(sender.nickname + ": " + std::string(AsText(message)));
  }
  void PrivateMessageNotSent(std::string_view nickname, std::string_view why) override {
    notSent.push_back(std::string(nickname) + ": " + std::string(why));
  }
  void NicknameChanged(std::string_view nickname) override { nicknames.emplace_back(nickname); }

  bool OnChannel() const { return session->GetState() == ChannelSession::State::Joined; }

  std::unique_ptr<ChannelSession> session;
  std::map<std::string, Bytes> keys;  // the key each server presented first
  std::vector<std::string> servers;   // connected to, in order
  int joins = 0, rejoins = 0;
  std::vector<std::string> received, held, says, privates, notSent, nicknames;
  std::vector<Loss> losses;
  std::optional<std::string> ended;

 private:
  std::string name_;
};

class ChannelSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LibraryInit());
    ASSERT_TRUE(server.Running());
    dir = ::testing::TempDir() + "channel-session-" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  static ChannelSession::Settings On(std::vector<ServerAddress> servers, bool reconnect = true) {
    ChannelSession::Settings settings;
    settings.servers = std::move(servers);
    settings.channel = "sessions";
    settings.reconnect = reconnect;
    return settings;
  }
  ServerAddress Local() const { return {"127.0.0.1", server.Port()}; }

  // A member with a key pair of its own, started.
  Member& Add(const std::string& name, ChannelSession::Settings settings) {
    members.push_back(std::make_unique<Member>(name, std::move(settings)));
    Member& m = *members.back();
    EXPECT_TRUE(m.session->GetClient().CreateKeyPair("", 1024, dir + "/" + name + ".pub", dir + "/" + name + ".prv",
                                                     "", ""));
    return m;
  }

  // Passes over every session until done() or a limit that only stops a broken test from hanging.
  template <class Done>
  bool RunUntil(Done done, std::chrono::seconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      for (auto& m : members) m->session->RunOnce();
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  void RunFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    RunUntil([&] { return std::chrono::steady_clock::now() >= end; });
  }

  // Both on the channel, each knowing the other is there.
  bool BothOnChannel(Member& a, Member& b) {
    return RunUntil([&] {
      return a.OnChannel() && b.OnChannel() && a.session->Channel()->members.size() == 2 &&
             b.session->Channel()->members.size() == 2;
    });
  }

  ServerProcess server{{"--max-connections", "300"}};  // room for a fleet beyond the 256 of one nickname
  std::string dir;
  std::vector<std::unique_ptr<Member>> members;
};

// The server dies with SIGKILL under a sender and comes back 3 s later on its port: both members come back to the
// channel, with a line each for the loss, and what is sent once both are back arrives exactly once and in order.
TEST_F(ChannelSessionTest, BothMembersComeBackAfterTheServerIsKilledAndRestarted) {
  Member& sender = Add("sender", On({Local()}));
  Member& receiver = Add("receiver", On({Local()}));
  sender.session->Start();
  receiver.session->Start();
  ASSERT_TRUE(BothOnChannel(sender, receiver)) << server.Log();

  for (int i = 0; i < 500; ++i)
    EXPECT_NE(sender.session->Send(wire::MessageFlag::Data, Bytes(200, 'b')), ChannelSession::SendOutcome::QueueFull);
  server.Kill();
  ASSERT_TRUE(RunUntil([&] { return !sender.losses.empty() && !receiver.losses.empty(); }));
  EXPECT_EQ(sender.losses[0].kind, LossKind::Disconnected);
  ASSERT_TRUE(sender.losses[0].next);
  EXPECT_LE(sender.losses[0].delay, 1000ms) << "the first attempt comes within 1 s";
  EXPECT_EQ(sender.session->Send(wire::MessageFlag::Data, Copy("while away")), ChannelSession::SendOutcome::Queued);
  RunFor(3s);
  ASSERT_TRUE(server.Restart());
  ASSERT_TRUE(RunUntil([&] { return sender.rejoins == 1 && receiver.rejoins == 1; }, 60s)) << server.Log();
  ASSERT_TRUE(BothOnChannel(sender, receiver));
  EXPECT_EQ(sender.session->AwayMessages(), 0u);

  std::vector<std::string> sent;
  for (int i = 0; i < 200; ++i) {
    sent.push_back("after " + std::to_string(i));
    ASSERT_EQ(sender.session->Send(wire::MessageFlag::Data, Copy(sent.back())), ChannelSession::SendOutcome::Sent);
  }
  // What never left before the break may still be arriving: only the messages sent now are counted.
  std::vector<std::string> after;
  auto collect = [&] {
    after.clear();
    for (const std::string& text : receiver.received)
      if (text.starts_with("after ")) after.push_back(text);
    return after.size() >= sent.size();
  };
  ASSERT_TRUE(RunUntil(collect));
  RunFor(200ms);
  collect();
  EXPECT_EQ(after, sent);
}

// Started while its server is down, the session keeps trying; with a list it turns to the next server, round
// robin, and joins there. What was sent before the first join waits and goes out then.
TEST_F(ChannelSessionTest, ABringUpThatFailsIsRetriedOnTheNextServer) {
  ServerProcess gone;
  const ServerAddress down{"127.0.0.1", gone.Port()};
  gone.Kill();
  Member& listener = Add("listener", On({Local()}));
  listener.session->Start();
  ASSERT_TRUE(RunUntil([&] { return listener.OnChannel(); }));
  Member& mover = Add("mover", On({down, Local()}));
  EXPECT_EQ(mover.session->Send(wire::MessageFlag::Data, Copy("before the join")), ChannelSession::SendOutcome::Queued);
  mover.session->Start();
  ASSERT_TRUE(RunUntil([&] { return mover.OnChannel(); }, 30s));
  ASSERT_FALSE(mover.losses.empty());
  EXPECT_EQ(mover.losses[0].kind, LossKind::Unreachable);
  EXPECT_EQ(ServerText(*mover.losses[0].next), ServerText(Local()));
  EXPECT_EQ(mover.servers, std::vector<std::string>{ServerText(Local())});
  ASSERT_TRUE(RunUntil([&] { return !listener.received.empty(); }));
  EXPECT_EQ(listener.received, std::vector<std::string>{"before the join"});
}

// While away, what waits is bounded: past the bound a message is refused, never dropped in silence.
TEST_F(ChannelSessionTest, WhatWaitsWhileAwayIsBounded) {
  ChannelSession::Settings settings = On({Local()});
  settings.maxAwayBytes = 1000;
  Member& m = Add("bounded", std::move(settings));
  EXPECT_EQ(m.session->Send(wire::MessageFlag::Data, Bytes(600, 'a')), ChannelSession::SendOutcome::Queued);
  EXPECT_EQ(m.session->Send(wire::MessageFlag::Data, Bytes(600, 'b')), ChannelSession::SendOutcome::QueueFull);
  EXPECT_EQ(m.session->Send(wire::MessageFlag::Data, Bytes(400, 'c')), ChannelSession::SendOutcome::Queued);
  EXPECT_EQ(m.session->AwayMessages(), 2u);

  Member& plain = Add("plain", On({Local()}, false));
  EXPECT_EQ(plain.session->Send(wire::MessageFlag::Data, Bytes(10, 'p')), ChannelSession::SendOutcome::NotJoined)
      << "without reconnection nothing waits";
}

// Kicked off the channel: without reconnection the session stays outside (and says so); with it, it joins again.
TEST_F(ChannelSessionTest, AKickedMemberComesBackOnlyWithReconnection) {
  Member& founder = Add("founder", On({Local()}));
  founder.session->Start();
  ASSERT_TRUE(RunUntil([&] { return founder.OnChannel(); }));
  Member& stays = Add("stays", On({Local()}, false));
  Member& returns = Add("returns", On({Local()}));
  stays.session->Start();
  returns.session->Start();
  ASSERT_TRUE(RunUntil([&] {
    return stays.OnChannel() && returns.OnChannel() && founder.session->Channel()->members.size() == 3;
  }));
  for (Member* kicked : {&stays, &returns}) {
    const Bytes channelId = wire::EncodeIdPayload(*wire::Id::Make(wire::IdType::Channel, founder.session->Channel()->id));
    const Bytes clientId = EncodeClientIdPayload(*kicked->session->GetConnection());
    founder.session->GetClient().SendCommand(founder.session->GetConnection(),
                                             static_cast<std::uint8_t>(wire::CommandId::Kick), 0,
                                             {{1, channelId}, {2, clientId}, {3, AsBytes("out you go")}});
  }
  ASSERT_TRUE(RunUntil([&] { return !stays.losses.empty() && returns.rejoins == 1; }, 30s)) << server.Log();
  EXPECT_EQ(stays.losses[0].kind, LossKind::Kicked);
  EXPECT_EQ(stays.losses[0].cause, "kicked by founder: out you go");
  EXPECT_EQ(stays.session->GetState(), ChannelSession::State::Outside);
  EXPECT_EQ(returns.losses[0].kind, LossKind::Kicked);
  EXPECT_TRUE(returns.OnChannel());
}

// A server that comes back with another key pair is never accepted: the session stops trying and says why.
TEST_F(ChannelSessionTest, AServerWhoseKeyChangedIsNotTriedAgain) {
  Member& m = Add("wary", On({Local()}));
  m.session->Start();
  ASSERT_TRUE(RunUntil([&] { return m.OnChannel(); }));
  const std::uint16_t port = server.Port();
  server.Kill();
  ServerProcess impostor({"--port", std::to_string(port)});
  ASSERT_TRUE(impostor.Running());
  ASSERT_TRUE(RunUntil([&] { return m.ended.has_value(); }, 30s));
  EXPECT_NE(m.ended->find("127.0.0.1:" + std::to_string(port)), std::string::npos) << *m.ended;
  EXPECT_EQ(m.session->GetState(), ChannelSession::State::Ended);
  EXPECT_EQ(m.rejoins, 0);
}

// On a private channel the session makes the same private key again after a rejoin (it kept the key, not the
// secret) and sets the private-key mode on the channel the restarted server made anew.
TEST_F(ChannelSessionTest, APrivateChannelStaysPrivateAcrossARestart) {
  Member& a = Add("a", On({Local()}));
  Member& b = Add("b", On({Local()}));
  for (Member* m : {&a, &b}) m->session->SetChannelSecret(AsBytes("shared secret"));
  a.session->Start();
  ASSERT_TRUE(RunUntil([&] { return a.OnChannel(); }));
  b.session->Start();
  ASSERT_TRUE(BothOnChannel(a, b));
  ASSERT_TRUE(RunUntil([&] { return a.session->MaySend() && b.session->MaySend(); }));

  ASSERT_TRUE(server.Restart());
  ASSERT_TRUE(RunUntil([&] { return a.rejoins == 1 && b.rejoins == 1; }, 60s));
  ASSERT_TRUE(BothOnChannel(a, b));
  ASSERT_TRUE(RunUntil([&] { return a.session->MaySend() && b.session->MaySend(); }));
  EXPECT_NE(a.session->Channel()->mode & kChannelModePrivateKey, 0u);
  ASSERT_EQ(a.session->Send(wire::MessageFlag::Data, Copy("still private")), ChannelSession::SendOutcome::Sent);
  ASSERT_TRUE(RunUntil([&] { return !b.received.empty(); }));
  EXPECT_EQ(b.received.back(), "still private");
}

// A fleet under one user name: once 256 members hold every client ID of the name (a client ID leaves one byte to
// tell them apart), the next is refused and registers again at once under the name with a short suffix, says so
// once and joins, without reconnection too.
TEST_F(ChannelSessionTest, AFleetUnderOneUserNameGrowsBeyondTheClientIdsOfTheName) {
  constexpr int kFleet = 257;
  const std::string publicKey = dir + "/fleet.pub", privateKey = dir + "/fleet.prv";
  for (int i = 0; i < kFleet; ++i) {
    members.push_back(std::make_unique<Member>("", On({Local()}, false)));
    Client& client = members.back()->session->GetClient();
    client.SetUserName("fleet");
    ASSERT_TRUE(i == 0 ? client.CreateKeyPair("", 1024, publicKey, privateKey, "", "")
                       : client.LoadKeyPair(publicKey, privateKey, ""));
  }
  Member& last = *members.back();
  for (auto& m : members)
    if (m.get() != &last) m->session->Start();
  const auto othersOnChannel = [&] {
    return std::ranges::all_of(members, [&](const auto& m) { return m.get() == &last || m->OnChannel(); });
  };
  ASSERT_TRUE(RunUntil(othersOnChannel, 60s));
  last.session->Start();
  ASSERT_TRUE(RunUntil([&] { return last.OnChannel(); }));
  EXPECT_TRUE(last.losses.empty());
  const auto renamed = [](const std::string& say) { return say.find("fleet is in use") != std::string::npos; };
  EXPECT_EQ(std::ranges::count_if(last.says, renamed), 1);
  const ByteView self = last.session->GetConnection()->LocalId();
  const auto member = std::ranges::find_if(last.session->Channel()->members, [&](const ChannelMember& m) {
    return std::ranges::equal(m.client->id, self);
  });
  ASSERT_NE(member, last.session->Channel()->members.end());
  EXPECT_TRUE(member->client->nickname.starts_with("fleet-")) << member->client->nickname;
}

// Private messages by nickname: to a member of the channel at once, to a client elsewhere once the server named it,
// and none to a nickname nobody has. A nickname change holds what is sent meanwhile, and the others reach us
// under the new name.
TEST_F(ChannelSessionTest, PrivateMessagesAndANicknameChange) {
  Member& a = Add("ann", On({Local()}, false));
  Member& b = Add("bea", On({Local()}, false));
  ChannelSession::Settings elsewhere = On({Local()}, false);
  elsewhere.channel.clear();
  Member& c = Add("cy", std::move(elsewhere));
  for (Member* m : {&a, &b, &c}) m->session->Start();
  ASSERT_TRUE(BothOnChannel(a, b)) << server.Log();
  ASSERT_TRUE(RunUntil([&] { return c.session->GetState() == ChannelSession::State::Connected; }));

  EXPECT_EQ(a.session->SendPrivate("BEA", 0, Copy("to a member")), ChannelSession::SendOutcome::Sent);
  EXPECT_EQ(a.session->SendPrivate("cy", 0, Copy("to a stranger")), ChannelSession::SendOutcome::Queued);
  EXPECT_EQ(a.session->SendPrivate("nobody", 0, Copy("lost")), ChannelSession::SendOutcome::Queued);
  ASSERT_TRUE(RunUntil([&] { return !b.privates.empty() && !c.privates.empty() && !a.notSent.empty(); }));
  EXPECT_EQ(b.privates, std::vector<std::string>{"ann: to a member"});
  EXPECT_EQ(c.privates, std::vector<std::string>{"ann: to a stranger"});
  ASSERT_EQ(a.notSent.size(), 1u);
  EXPECT_EQ(a.notSent[0].rfind("nobody: ", 0), 0u) << a.notSent[0];
  EXPECT_EQ(a.session->WaitingPrivates(), 0u);

  ASSERT_TRUE(a.session->ChangeNickname("anna"));
  EXPECT_FALSE(a.session->ChangeNickname("annie")) << "one change at a time";
  EXPECT_EQ(a.session->Send(0, Copy("renamed")), ChannelSession::SendOutcome::Queued);
  EXPECT_EQ(a.session->SendPrivate("bea", 0, Copy("still me")), ChannelSession::SendOutcome::Queued);
  ASSERT_TRUE(RunUntil([&] {
    return !a.session->NicknamePending() && b.received.size() == 1 && b.privates.size() == 2;
  }));
  EXPECT_EQ(a.nicknames, std::vector<std::string>{"anna"});
  EXPECT_EQ(b.received[0], "renamed");
  EXPECT_EQ(b.privates[1], "anna: still me");
  EXPECT_EQ(b.session->SendPrivate("anna", 0, Copy("hello anna")), ChannelSession::SendOutcome::Sent);
  ASSERT_TRUE(RunUntil([&] { return !a.privates.empty(); }));
  EXPECT_EQ(a.privates[0], "bea: hello anna");
}

}  // namespace
}  // namespace silc::client::testing
