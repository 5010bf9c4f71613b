// SPDX-License-Identifier: Apache-2.0
// The server as a real process on loopback, driven by scripted clients.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "server/tests/ScriptedClient.h"
#include "server/tests/ServerProcess.h"
#include "silc/wire/ChannelKey.h"
#include "silc/wire/Names.h"
#include "silc/wire/SignedPayload.h"

namespace silc::server::testing {
namespace {

using wire::CommandId;
using wire::StatusCode;

std::uint8_t StatusOf(const wire::CommandPayload& reply) {
  auto status = wire::DecodeStatus(reply.arguments.Get(1).value_or(ByteView{}));
  return status ? status->status : 0xFF;
}

std::string TextArg(const wire::CommandPayload& reply, std::uint8_t type) {
  return std::string(AsText(reply.arguments.Get(type).value_or(ByteView{})));
}

std::unique_ptr<ScriptedClient> Registered(const ServerProcess& server, const std::string& user,
                                           const std::string& nick = "", const std::string& address = "127.0.0.1") {
  auto client = std::make_unique<ScriptedClient>(server.Port(), address);
  EXPECT_TRUE(client->Register(user, nick)) << "registration of " << user << " failed\n" << server.Log();
  return client;
}

// Joins the clients in order; each waits for the channel keys of those who join after it, so that all of them
// send under the newest key.
void JoinAll(const std::vector<ScriptedClient*>& clients, const std::string& channel) {
  for (ScriptedClient* c : clients) ASSERT_TRUE(c->Join(channel));
  for (std::size_t i = 0; i < clients.size(); ++i) {
    ScriptedClient& c = *clients[i];
    std::size_t later = clients.size() - 1 - i;
    ASSERT_TRUE(c.PumpUntil([&] { return c.ChannelKeysReceived() >= later; })) << "client " << i;
  }
}

// The texts of the NOTIFY NONE packets that arrive until none comes for a second.
std::vector<std::string> WelcomeLines(ScriptedClient& client) {
  std::vector<std::string> lines;
  while (auto notify = client.WaitForNotify(wire::NotifyType::None, 1s)) {
    auto decoded = wire::DecodeNotify(notify->data);
    lines.emplace_back(AsText(decoded->arguments.Get(1).value_or(ByteView{})));
  }
  return lines;
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Running()); }
  ServerProcess server{{"--motd", "Be nice", "--handshake-timeout", "2"}};
};

TEST_F(ServerTest, RegistrationWelcomesAndAnswersQueries) {
  auto alice = Registered(server, "alice");
  // The welcome lines, then the message of the day.
  const std::vector<std::string> welcome = WelcomeLines(*alice);
  ASSERT_GE(welcome.size(), 5u);
  EXPECT_TRUE(welcome.front().starts_with("Welcome to the SILC Network alice@"));
  EXPECT_EQ(welcome.back(), "Your current nickname is alice");
  EXPECT_TRUE(alice->WaitForNotify(wire::NotifyType::Motd));
  EXPECT_EQ(alice->ServerId().Type(), wire::IdType::Server);

  Bytes serverId = wire::EncodeIdPayload(alice->ServerId());
  auto info = alice->Command(CommandId::Info, {{2, serverId}});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->arguments.Count(), 4u);

  auto whois = alice->Command(CommandId::Whois, {{1, AsBytes("ALICE")}});
  ASSERT_TRUE(whois);
  EXPECT_EQ(StatusOf(*whois), 0);
  EXPECT_TRUE(TextArg(*whois, 3).starts_with("alice@"));
  EXPECT_TRUE(TextArg(*whois, 4).starts_with("alice@"));
  EXPECT_EQ(TextArg(*whois, 5), "Test alice");

  Bytes self = wire::EncodeIdPayload(alice->ClientId());
  auto identify = alice->Command(CommandId::Identify, {{5, self}});
  ASSERT_TRUE(identify);
  EXPECT_EQ(identify->arguments.Get(2).value_or(ByteView{}).size(), self.size());

  auto ping = alice->Command(CommandId::Ping, {{1, serverId}});
  ASSERT_TRUE(ping);
  EXPECT_EQ(StatusOf(*ping), 0);
  auto motd = alice->Command(CommandId::Motd, {{1, AsBytes("localhost")}});
  ASSERT_TRUE(motd);
  EXPECT_EQ(TextArg(*motd, 3), "Be nice");
}

// GETKEY gives the key a client presented in its key exchange, or the server's own, as a Public Key Payload
// after the ID asked for.
TEST_F(ServerTest, GetkeyGivesTheKeysOfClientsAndOfTheServer) {
  auto alice = Registered(server, "alice");
  auto bob = Registered(server, "bob");
  ASSERT_NE(alice->ServerKey(), nullptr);
  const struct {
    const char* what;
    wire::Id id;
    Bytes key;
  } cases[] = {
      {"another client", bob->ClientId(), ScriptedClient::OwnKey().Blob()},
      {"the asker", alice->ClientId(), ScriptedClient::OwnKey().Blob()},
      {"the server", alice->ServerId(), alice->ServerKey()->Blob()},
  };
  for (const auto& c : cases) {
    Bytes id = wire::EncodeIdPayload(c.id);
    auto reply = alice->Command(CommandId::Getkey, {{1, id}});
    ASSERT_TRUE(reply) << c.what;
    EXPECT_EQ(StatusOf(*reply), 0) << c.what;
    EXPECT_EQ(reply->arguments.Count(), 3u) << c.what;
    auto idArg = reply->arguments.Get(2).value_or(ByteView{});
    EXPECT_EQ(Bytes(idArg.begin(), idArg.end()), id) << c.what;
    auto key = wire::DecodePublicKeyPayload(reply->arguments.Get(3).value_or(ByteView{}));
    ASSERT_TRUE(key) << c.what;
    EXPECT_EQ(key->type, wire::kSilcPublicKey) << c.what;
    EXPECT_EQ(Bytes(key->key.begin(), key->key.end()), c.key) << c.what;
  }
}

TEST_F(ServerTest, ErrorsCarryTheProperStatus) {
  auto alice = Registered(server, "alice");
  Bytes self = wire::EncodeIdPayload(alice->ClientId());
  Bytes unknownClient = self;
  unknownClient.back() ^= 0xFF;
  Bytes unknownServer = wire::EncodeIdPayload(alice->ServerId());
  unknownServer.back() ^= 0xFF;
  struct Case {
    const char* what;
    CommandId command;
    std::vector<wire::Argument> arguments;
    StatusCode expected;
  };
  const std::vector<Case> cases = {
      {"channel name with a space", CommandId::Join, {{1, AsBytes("two words")}, {2, self}}, StatusCode::BadChannel},
      {"join without client ID", CommandId::Join, {{1, AsBytes("lobby")}}, StatusCode::NotEnoughParams},
      {"unknown nickname", CommandId::Whois, {{1, AsBytes("nobody")}}, StatusCode::NoSuchNick},
      {"unknown client ID", CommandId::Whois, {{4, unknownClient}}, StatusCode::NoSuchClientId},
      {"users of no channel", CommandId::Users, {{2, AsBytes("nowhere")}}, StatusCode::NoSuchChannel},
      {"bad nickname", CommandId::Nick, {{1, AsBytes("a b")}}, StatusCode::BadNickname},
      {"key of an unknown client", CommandId::Getkey, {{1, unknownClient}}, StatusCode::NoSuchClientId},
      {"key of an unknown server", CommandId::Getkey, {{1, unknownServer}}, StatusCode::NoSuchServerId},
      {"key of nothing", CommandId::Getkey, {}, StatusCode::NotEnoughParams},
      {"key of two IDs", CommandId::Getkey, {{1, self}, {2, self}}, StatusCode::TooManyParams},
      {"key of a malformed ID", CommandId::Getkey, {{1, AsBytes("junk")}}, StatusCode::BadClientId},
      {"not implemented", CommandId::List, {}, StatusCode::UnknownCommand},
      {"not implemented", CommandId::Kill, {{1, self}}, StatusCode::UnknownCommand},
  };
  for (const Case& c : cases) {
    auto reply = alice->Command(c.command, c.arguments);
    ASSERT_TRUE(reply) << c.what;
    EXPECT_EQ(StatusOf(*reply), static_cast<std::uint8_t>(c.expected)) << c.what;
  }
}

// Several IDs in one WHOIS or IDENTIFY: one reply for each, found or not, as one list under the command's
// identifier.
TEST_F(ServerTest, LookupOfSeveralIdsGivesOneReplyEachInOneList) {
  auto alice = Registered(server, "alice");
  auto bob = Registered(server, "bob");
  auto carol = Registered(server, "carol");
  Bytes aliceId = wire::EncodeIdPayload(alice->ClientId()), bobId = wire::EncodeIdPayload(bob->ClientId());
  Bytes unknown = aliceId;
  unknown.back() ^= 0xFF;
  for (auto [command, firstId] : {std::pair{CommandId::Whois, 4}, std::pair{CommandId::Identify, 5}}) {
    SCOPED_TRACE(wire::CommandName(static_cast<std::uint8_t>(command)));
    auto first = static_cast<std::uint8_t>(firstId);
    ASSERT_TRUE(carol->Command(command, {{first, aliceId}, {static_cast<std::uint8_t>(first + 1), unknown},
                                         {static_cast<std::uint8_t>(first + 2), bobId}}));
    const auto& replies = carol->LastReplies();
    ASSERT_EQ(replies.size(), 3u);
    std::vector<std::uint8_t> positions;
    std::map<std::string, std::uint8_t> errorByNick;
    for (const auto& reply : replies) {
      EXPECT_EQ(reply.command, command);
      auto status = wire::DecodeStatus(reply.arguments.Get(1).value_or(ByteView{}));
      ASSERT_TRUE(status);
      positions.push_back(status->status);
      std::string nick = TextArg(reply, 3);
      errorByNick[nick.substr(0, nick.find('@'))] = status->error;
    }
    EXPECT_EQ(positions, (std::vector<std::uint8_t>{1, 2, 3}));  // list start, item, end
    EXPECT_EQ(errorByNick, (std::map<std::string, std::uint8_t>{
                               {"", static_cast<std::uint8_t>(StatusCode::NoSuchClientId)}, {"alice", 0}, {"bob", 0}}));
  }
}

// A client may send commands faster than the server serves them: they wait and are all answered in order,
// as long as they stay within a sane queue; look-ups the client library makes on its own always do.
TEST_F(ServerTest, CommandsFasterThanThePaceWaitTheirTurn) {
  auto alice = Registered(server, "alice");
  Bytes serverId = wire::EncodeIdPayload(alice->ServerId()), self = wire::EncodeIdPayload(alice->ClientId());
  struct Case {
    const char* what;
    CommandId command;
    wire::Argument argument;
    int count;
  };
  const Case cases[] = {
      {"pings within the queue", CommandId::Ping, {1, serverId}, 40},
      {"look-ups beyond the queue", CommandId::Whois, {4, self}, 170},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes burst;
    for (int i = 1; i <= c.count; ++i) {
      auto command = wire::EncodeCommand(c.command, static_cast<std::uint16_t>(i), std::span(&c.argument, 1));
      Bytes packet = alice->EncodePacket(wire::PacketType::Command, *command, alice->ServerId());
      burst.insert(burst.end(), packet.begin(), packet.end());
    }
    alice->SendRaw(burst);
    for (int i = 1; i <= c.count; ++i) {
      auto reply = alice->TakePacket(wire::PacketType::CommandReply);
      ASSERT_TRUE(reply) << "reply " << i << " of " << c.count << (alice->Closed() ? ", closed" : "");
      auto decoded = wire::DecodeCommand(reply->data);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->ident, i);
      EXPECT_EQ(StatusOf(*decoded), 0);
    }
  }
  EXPECT_FALSE(alice->Closed());
}

TEST_F(ServerTest, NickChangeGivesNewIdAndOldIdIsIgnored) {
  auto alice = Registered(server, "alice");
  wire::Id oldId = alice->ClientId();
  auto nick = alice->Command(CommandId::Nick, {{1, AsBytes("Alicia")}});
  ASSERT_TRUE(nick);
  auto newId = wire::DecodeIdPayload(nick->arguments.Get(2).value_or(ByteView{}));
  ASSERT_TRUE(newId);
  EXPECT_FALSE(*newId == oldId);
  EXPECT_EQ(TextArg(*nick, 3), "Alicia");

  // Packets still signed with the old ID are dropped; the new one works.
  Bytes serverId = wire::EncodeIdPayload(alice->ServerId());
  EXPECT_FALSE(alice->Command(CommandId::Ping, {{1, serverId}}, 500ms));
  alice->UseClientId(*newId);
  EXPECT_TRUE(alice->Command(CommandId::Ping, {{1, serverId}}));

  auto bob = Registered(server, "bob");
  auto whois = bob->Command(CommandId::Whois, {{1, AsBytes("alicia")}});
  ASSERT_TRUE(whois);
  EXPECT_EQ(wire::DecodeIdPayload(whois->arguments.Get(2).value_or(ByteView{}))->Raw().size(), newId->Raw().size());
  EXPECT_TRUE(TextArg(*whois, 3).starts_with("Alicia@"));
}

TEST_F(ServerTest, JoinReplyNotifiesAndRekeysInOrder) {
  auto alice = Registered(server, "alice");
  auto bob = Registered(server, "bob");
  ASSERT_TRUE(alice->Join("Lobby"));
  const auto& reply = alice->LastReplies().front();
  for (std::uint8_t type : {2, 3, 4, 5, 6, 7, 11, 12, 13, 14}) EXPECT_TRUE(reply.arguments.Has(type)) << int(type);
  EXPECT_EQ(TextArg(reply, 11), "hmac-sha1-96");
  auto key = wire::DecodeChannelKey(reply.arguments.Get(7).value_or(ByteView{}));
  ASSERT_TRUE(key);
  EXPECT_EQ(key->cipher, "aes-256-cbc");
  EXPECT_EQ(key->key.size(), 32u);
  auto members = wire::DecodeIdPayloadList(reply.arguments.Get(13).value_or(ByteView{}), 1);
  ASSERT_TRUE(members);
  EXPECT_TRUE((*members)[0] == alice->ClientId());
  EXPECT_TRUE(alice->WaitForNotify(wire::NotifyType::Join));

  std::size_t keysBefore = alice->ChannelKeysReceived();
  ASSERT_TRUE(bob->Join("LOBBY"));
  EXPECT_TRUE(bob->ChannelId() == alice->ChannelId());
  EXPECT_EQ(TextArg(bob->LastReplies().front(), 2), "Lobby");
  EXPECT_TRUE(alice->WaitForNotify(wire::NotifyType::Join));
  EXPECT_EQ(alice->ChannelKeysReceived(), keysBefore + 1);

  auto users = bob->Command(CommandId::Users, {{2, AsBytes("lobby")}});
  ASSERT_TRUE(users);
  EXPECT_EQ(users->arguments.Count(), 5u);
  EXPECT_TRUE(wire::DecodeIdPayloadList(users->arguments.Get(4).value_or(ByteView{}), 2));
}

// Names are compared in their prepared forms (folded, NFKC): fullwidth "#ｆｏｏ" and "#foo" are one channel, and
// "ｓｔｒａßｅ" is the nickname "Straße".
TEST_F(ServerTest, NamesThatPrepareAlikeAreOneChannelAndOneNickname) {
  auto alice = Registered(server, "alice", "\uFF53\uFF54\uFF52\uFF41\u00DF\uFF45");
  auto bob = Registered(server, "bob");
  ASSERT_TRUE(alice->Join("#\uFF46\uFF4F\uFF4F"));
  ASSERT_TRUE(bob->Join("#foo"));
  EXPECT_TRUE(bob->ChannelId() == alice->ChannelId());
  EXPECT_EQ(TextArg(bob->LastReplies().front(), 2), "#\uFF46\uFF4F\uFF4F");  // as it was first joined

  auto whois = bob->Command(CommandId::Whois, {{1, AsBytes("Stra\u00DFe")}});
  ASSERT_TRUE(whois);
  EXPECT_EQ(StatusOf(*whois), 0);
  auto found = wire::DecodeIdPayload(whois->arguments.Get(2).value_or(ByteView{}));
  EXPECT_TRUE(found && *found == alice->ClientId());
}

// A client whose lists hold none of the algorithms our own client proposes still connects, is told what secures
// its connection, and talks with a client that took the defaults.
TEST_F(ServerTest, ClientsProposingOtherAesSizesOrUntruncatedHmacsConnectAndChat) {
  struct Case {
    const char *ciphers, *hmacs, *secured;
  } cases[] = {
      {"aes-128-cbc", "hmac-sha1", "Your connection is secured with aes-128-cbc cipher and hmac-sha1 MAC"},
      {"twofish-256-cbc,aes-192-ctr", "hmac-md5-96,hmac-sha256",
       "Your connection is secured with aes-192-ctr cipher and hmac-sha256 MAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secured);
    ScriptedClient carol(server.Port());
    carol.proposal.ciphers = c.ciphers;
    carol.proposal.hmacs = c.hmacs;
    ASSERT_TRUE(carol.Register("carol")) << server.Log();
    const std::vector<std::string> welcome = WelcomeLines(carol);
    EXPECT_NE(std::find(welcome.begin(), welcome.end(), c.secured), welcome.end());

    auto bob = Registered(server, "bob");
    JoinAll({&carol, bob.get()}, std::string("wide-") + c.ciphers);
    ASSERT_TRUE(carol.SendChannelMessage(AsBytes("from carol")));
    ASSERT_TRUE(bob->WaitForMessages(1));
    EXPECT_EQ(AsText(bob->Messages().back().data), "from carol");
    ASSERT_TRUE(bob->SendChannelMessage(AsBytes("from bob")));
    ASSERT_TRUE(carol.WaitForMessages(1));
    EXPECT_EQ(AsText(carol.Messages().back().data), "from bob");
  }
}

TEST_F(ServerTest, PrivateMessagesReachOnlyTheirTarget) {
  auto alice = Registered(server, "alice");
  auto bob = Registered(server, "bob");
  auto carol = Registered(server, "carol");
  Bytes payload = {0, 0, 0, 5, 'o', 'p', 'a', 'q', 'u'};  // relayed as it is
  alice->SendPacket(wire::PacketType::PrivateMessage, payload, bob->ClientId());
  auto received = bob->TakePacket(wire::PacketType::PrivateMessage);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->data, payload);
  EXPECT_TRUE(received->src == alice->ClientId());
  EXPECT_TRUE(received->dst == bob->ClientId());
  EXPECT_FALSE(carol->TakePacket(wire::PacketType::PrivateMessage, 200ms));

  Bytes gone = wire::EncodeIdPayload(carol->ClientId());
  wire::Id carolId = carol->ClientId();
  carol.reset();
  // Wait until the server has seen carol go.
  bool left = false;
  for (int i = 0; i < 40 && !left; ++i) {  // few enough to stay below the command flood limit
    auto whois = alice->Command(CommandId::Whois, {{4, gone}});
    ASSERT_TRUE(whois);
    left = StatusOf(*whois) == static_cast<std::uint8_t>(StatusCode::NoSuchClientId);
    if (!left) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(left);
  alice->SendPacket(wire::PacketType::PrivateMessage, payload, carolId);
  auto error = alice->WaitForNotify(wire::NotifyType::Error);
  ASSERT_TRUE(error);
  auto notify = wire::DecodeNotify(error->data);
  EXPECT_EQ(notify->arguments.Get(1).value_or(ByteView{})[0], static_cast<std::uint8_t>(StatusCode::NoSuchClientId));
}

class Relay : public ServerTest, public ::testing::WithParamInterface<int> {};

TEST_P(Relay, EveryMemberReadsEveryOtherMessageExactlyOnce) {
  const int n = GetParam();
  std::vector<std::unique_ptr<ScriptedClient>> clients;
  std::vector<ScriptedClient*> members;
  for (int i = 0; i < n; ++i) {
    clients.push_back(Registered(server, "user" + std::to_string(i)));
    members.push_back(clients.back().get());
  }
  JoinAll(members, "room");
  for (int i = 0; i < n; ++i) ASSERT_TRUE(clients[i]->SendChannelMessage(AsBytes("message from " + std::to_string(i))));
  for (int i = 0; i < n; ++i) {
    ScriptedClient& c = *clients[i];
    ASSERT_TRUE(c.WaitForMessages(n - 1)) << "client " << i << " got " << c.Messages().size();
    c.PumpUntil([] { return false; }, 200ms);  // nothing more may come
    std::multiset<std::string> texts;
    for (const auto& m : c.Messages()) {
      texts.insert(std::string(AsText(m.data)));
      auto sender = std::find_if(clients.begin(), clients.end(), [&](auto& o) { return o->ClientId() == m.sender; });
      ASSERT_NE(sender, clients.end());
      EXPECT_EQ(std::string(AsText(m.data)), "message from " + std::to_string(sender - clients.begin()));
    }
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(n - 1));
    for (int j = 0; j < n; ++j) {
      std::size_t expected = j == i ? 0 : 1;
      EXPECT_EQ(texts.count("message from " + std::to_string(j)), expected) << i << " from " << j;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Members, Relay, ::testing::Values(2, 10));

TEST_F(ServerTest, LeavingOrDroppingMemberRekeysTheChannel) {
  auto alice = Registered(server, "alice");
  auto bob = Registered(server, "bob");
  auto carol = std::make_unique<ScriptedClient>(server.Port());
  ASSERT_TRUE(carol->Register("carol"));
  auto dave = Registered(server, "dave");
  JoinAll({alice.get(), bob.get(), carol.get(), dave.get()}, "room");

  // LEAVE: the others hear of it and get a new key.
  std::size_t aliceKeys = alice->ChannelKeysReceived(), bobKeys = bob->ChannelKeysReceived();
  Bytes channel = wire::EncodeIdPayload(dave->ChannelId());
  auto leave = dave->Command(CommandId::Leave, {{1, channel}});
  ASSERT_TRUE(leave);
  EXPECT_EQ(StatusOf(*leave), 0);
  EXPECT_TRUE(alice->WaitForNotify(wire::NotifyType::Leave));
  EXPECT_TRUE(bob->WaitForNotify(wire::NotifyType::Leave));

  // Connection lost: SIGNOFF and a new key again.
  carol.reset();
  EXPECT_TRUE(alice->WaitForNotify(wire::NotifyType::Signoff));
  EXPECT_TRUE(bob->WaitForNotify(wire::NotifyType::Signoff));
  EXPECT_TRUE(alice->PumpUntil([&] { return alice->ChannelKeysReceived() >= aliceKeys + 2; }));
  EXPECT_TRUE(bob->PumpUntil([&] { return bob->ChannelKeysReceived() >= bobKeys + 2; }));

  // The remaining two read each other under the newest key, and the one who left reads nothing.
  ASSERT_TRUE(alice->SendChannelMessage(AsBytes("after")));
  ASSERT_TRUE(bob->SendChannelMessage(AsBytes("reply")));
  ASSERT_TRUE(bob->WaitForMessages(1));
  ASSERT_TRUE(alice->WaitForMessages(1));
  EXPECT_EQ(AsText(bob->Messages().back().data), "after");
  EXPECT_EQ(AsText(alice->Messages().back().data), "reply");
  dave->PumpUntil([] { return false; }, 200ms);
  EXPECT_TRUE(dave->Messages().empty());

  // The channel goes away with its last member.
  alice.reset();
  ASSERT_TRUE(bob->WaitForNotify(wire::NotifyType::Signoff));
  ASSERT_TRUE(bob->Command(CommandId::Leave, {{1, channel}}));
  auto users = dave->Command(CommandId::Users, {{2, AsBytes("room")}});
  ASSERT_TRUE(users);
  EXPECT_EQ(StatusOf(*users), static_cast<std::uint8_t>(StatusCode::NoSuchChannel));
}

TEST_F(ServerTest, MisbehavingClientsAreDroppedWhileOthersGoOn) {
  auto alice = Registered(server, "alice");
  auto bob = Registered(server, "bob");
  JoinAll({alice.get(), bob.get()}, "room");

  struct Case {
    const char* what;
    std::function<void(ScriptedClient&)> misbehave;
    bool registered;
    StatusCode expected;
  };
  const std::vector<Case> cases = {
      {"garbage instead of a key exchange",
       [](ScriptedClient& c) { c.SendRaw(Bytes(64, 0x41)); }, false, StatusCode::OperationAllowed},
      {"handshake that stops half-way", [](ScriptedClient&) {}, false, StatusCode::Timedout},
      {"packet with a bad MAC",
       [](ScriptedClient& c) {
         Bytes packet = c.EncodePacket(wire::PacketType::Heartbeat, {}, c.ServerId());
         packet.back() ^= 0x01;
         c.SendRaw(packet);
       },
       true, StatusCode::OperationAllowed},
      {"command flood",
       [](ScriptedClient& c) {
         auto ping = wire::EncodeCommand(CommandId::Ping, 1, {});
         for (int i = 0; i < 200; ++i) c.SendPacket(wire::PacketType::Command, *ping, c.ServerId());
       },
       true, StatusCode::ResourceLimit},
  };
  for (const Case& c : cases) {
    auto offender = c.registered ? Registered(server, "mallory") : std::make_unique<ScriptedClient>(server.Port());
    c.misbehave(*offender);
    auto disconnect = offender->WaitForClose();
    EXPECT_TRUE(offender->Closed()) << c.what;
    ASSERT_TRUE(disconnect) << c.what;
    EXPECT_EQ(disconnect->status, static_cast<std::uint8_t>(c.expected)) << c.what << ": " << disconnect->message;
    EXPECT_FALSE(disconnect->message.empty()) << c.what;

    std::size_t before = bob->Messages().size();
    ASSERT_TRUE(alice->SendChannelMessage(AsBytes(c.what)));
    ASSERT_TRUE(bob->WaitForMessages(before + 1)) << "after " << c.what;
    EXPECT_EQ(AsText(bob->Messages().back().data), c.what);
  }
}

// What a client sent before it hung up is served, also when reading from it was paused at that moment (here
// by lookups beyond the pacer's queue) and it closed with replies unread, resetting the link.
TEST_F(ServerTest, WhatAClientSentBeforeHangingUpIsServed) {
  auto alice = Registered(server, "alice");
  auto bob = Registered(server, "bob");
  JoinAll({alice.get(), bob.get()}, "room");
  Bytes self = wire::EncodeIdPayload(alice->ClientId());
  const wire::Argument lookup{4, self};
  Bytes burst;
  auto append = [&](const Bytes& packet) { burst.insert(burst.end(), packet.begin(), packet.end()); };
  for (std::uint16_t i = 1; i <= 170; ++i)
    append(alice->EncodePacket(wire::PacketType::Command,
                               *wire::EncodeCommand(CommandId::Whois, i, std::span(&lookup, 1)), alice->ServerId()));
  constexpr int kMessages = 20;  // 80 KB: more than one read of the server takes, less than its socket holds
  for (int i = 0; i < kMessages; ++i)
    append(alice->EncodeChannelMessage(AsBytes(std::to_string(i) + ":" + std::string(4000, 'x'))));
  alice->SendRaw(burst);
  // Once the server has read the first part, the rest reaches its socket; replies keep coming, and closing
  // with some unread resets the link.
  ASSERT_TRUE(alice->TakePacket(wire::PacketType::CommandReply));
  std::this_thread::sleep_for(300ms);
  alice.reset();
  ASSERT_TRUE(bob->WaitForMessages(kMessages, 20s)) << bob->Messages().size() << " arrived\n" << server.Log();
  for (int i = 0; i < kMessages; ++i) EXPECT_TRUE(AsText(bob->Messages()[i].data).starts_with(std::to_string(i) + ":"));
}

// A member that stops reading fills its own queue only: the others go on at once, and it is dropped soon with a
// DISCONNECT that says why, behind what was queued for it.
TEST_F(ServerTest, MemberThatStopsReadingIsDroppedAndHoldsNobodyUp) {
  auto stopped = Registered(server, "stopped");
  auto reader = Registered(server, "reader");
  auto sender = Registered(server, "sender");
  JoinAll({stopped.get(), reader.get(), sender.get()}, "room");
  constexpr int kMessages = 3000;  // 12 MB: more than the kernel buffers and the queue limit together
  std::thread reading([&] { reader->WaitForMessages(kMessages, 20s); });
  for (int i = 0; i < kMessages; ++i)
    ASSERT_TRUE(sender->SendChannelMessage(AsBytes(std::to_string(i) + ":" + std::string(4000, 'x'))));
  reading.join();
  ASSERT_EQ(reader->Messages().size(), static_cast<std::size_t>(kMessages)) << server.Log();
  for (int i = 0; i < kMessages; ++i)
    ASSERT_TRUE(AsText(reader->Messages()[i].data).starts_with(std::to_string(i) + ":")) << i;

  auto signoff = reader->WaitForNotify(wire::NotifyType::Signoff);
  ASSERT_TRUE(signoff) << server.Log();
  auto gone = wire::DecodeIdPayload(wire::DecodeNotify(signoff->data)->arguments.Get(1).value_or(ByteView{}));
  EXPECT_TRUE(gone && *gone == stopped->ClientId());
  auto disconnect = stopped->WaitForClose();
  ASSERT_TRUE(disconnect) << server.Log();
  EXPECT_EQ(disconnect->status, static_cast<std::uint8_t>(StatusCode::ResourceLimit));
  EXPECT_NE(disconnect->message.find("does not read what it is sent"), std::string::npos) << disconnect->message;
}

class Rekey : public ServerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Rekey, ClientRekeysAndBothDirectionsKeepWorking) {
  auto alice = std::make_unique<ScriptedClient>(server.Port());
  ASSERT_TRUE(alice->Register("alice", "", GetParam()));
  auto bob = Registered(server, "bob");
  JoinAll({alice.get(), bob.get()}, "room");
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(alice->Rekey()) << "round " << round << "\n" << server.Log();
    ASSERT_TRUE(alice->SendChannelMessage(AsBytes("after re-key")));
    ASSERT_TRUE(bob->WaitForMessages(static_cast<std::size_t>(round + 1)));
    ASSERT_TRUE(bob->SendChannelMessage(AsBytes("answer")));
    ASSERT_TRUE(alice->WaitForMessages(static_cast<std::size_t>(round + 1)));
    EXPECT_EQ(AsText(alice->Messages().back().data), "answer");
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutPfs, Rekey, ::testing::Bool());

TEST_F(ServerTest, ShutdownDisconnectsEveryClientCleanly) {
  std::vector<std::unique_ptr<ScriptedClient>> clients;
  for (const char* name : {"alice", "bob", "carol"}) clients.push_back(Registered(server, name));
  JoinAll({clients[0].get(), clients[1].get()}, "room");
  auto halfway = std::make_unique<ScriptedClient>(server.Port());
  EXPECT_EQ(server.Stop(), 0);
  for (auto& c : clients) {
    auto disconnect = c->WaitForClose();
    ASSERT_TRUE(disconnect);
    EXPECT_EQ(disconnect->message, "Server is shutting down");
    EXPECT_TRUE(c->Closed());
  }
  halfway->WaitForClose();
  EXPECT_TRUE(halfway->Closed());
}

TEST(ServerOptions, Ipv6ListenerGivesLongIds) {
  ServerProcess server({"--listen", "::1"});
  ASSERT_TRUE(server.Running());
  auto alice = Registered(server, "alice", "", "::1");
  EXPECT_EQ(alice->ServerId().Length(), 20u);
  EXPECT_EQ(alice->ClientId().Length(), 28u);
  ASSERT_TRUE(alice->Join("room"));
  EXPECT_EQ(alice->ChannelId().Length(), 20u);
}

TEST(ServerOptions, ConnectionLimitTurnsAwayTheSurplus) {
  ServerProcess server({"--max-connections", "2"});
  ASSERT_TRUE(server.Running());
  auto alice = Registered(server, "alice");
  ScriptedClient second(server.Port());
  ScriptedClient third(server.Port());
  auto disconnect = third.WaitForClose();
  ASSERT_TRUE(disconnect);
  EXPECT_EQ(disconnect->status, static_cast<std::uint8_t>(StatusCode::ResourceLimit));
  EXPECT_EQ(disconnect->message, "Server is full");
  EXPECT_TRUE(alice->Command(CommandId::Ping, {{1, wire::EncodeIdPayload(alice->ServerId())}}));
}

TEST(ServerOptions, HeartbeatsGoOutAndSilentClientsTimeOutWhenAsked) {
  ServerProcess server({"--heartbeat", "1", "--idle-timeout", "3"});
  ASSERT_TRUE(server.Running());
  auto quiet = Registered(server, "quiet");
  EXPECT_TRUE(quiet->TakePacket(wire::PacketType::Heartbeat));
  auto disconnect = quiet->WaitForClose();
  ASSERT_TRUE(disconnect);
  EXPECT_EQ(disconnect->status, static_cast<std::uint8_t>(StatusCode::Timedout));
  EXPECT_EQ(disconnect->message, "Idle time-out");
}

}  // namespace
}  // namespace silc::server::testing
