// SPDX-License-Identifier: Apache-2.0
// The client engine against the in-memory scripted server: bring-up, commands, channels, notifications,
// disconnection and hostile input.
#include <gtest/gtest.h>

#include <functional>

#include "silc/client/ChannelKeys.h"
#include "silc/client/Engine.h"
#include "silc/client/EngineState.h"
#include "silc/client/MessageSigning.h"
#include "silc/client/PartialAssembler.h"
#include "silc/client/tests/Recorder.h"
#include "silc/client/tests/ScriptedServer.h"
#include "silc/core/Hash.h"
#include "silc/ske/ConnAuth.h"
#include "silc/ske/KeyDerivation.h"
#include "silc/ske/StartPayload.h"
#include "silc/wire/Names.h"
#include "silc/wire/PrivateMessage.h"
#include "silc/wire/Registration.h"

namespace silc::client::testing {
namespace {

using std::chrono::seconds;
using wire::CommandId;
using wire::NotifyType;
using wire::PacketType;

Bytes Copy(ByteView v) { return Bytes(v.begin(), v.end()); }

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client = Client::Create(RecordingOperations(), nullptr, &rec);
    Restart();
  }

  // A fresh engine with the current settings, as a new connection would get.
  void Restart() {
    EngineSettings settings = tuning;
    settings.host = "server.test";
    settings.username = "alice";
    settings.hostname = "client.test";
    settings.realname = "Alice Example";
    settings.nickname = nickname;
    settings.keyPair = &ClientKeyPair();
    engine = std::make_unique<Engine>(Events(RecordingOperations(), client.get(), nullptr), settings);
  }

  // Moves bytes both ways until neither side has anything more to say.
  void Pump() { Pump(server); }
  void Pump(ScriptedServer& peer) {
    for (int i = 0; i < 100; ++i) {
      Bytes toServer(engine->Output().begin(), engine->Output().end());
      engine->Consumed(toServer.size(), now);
      peer.Receive(toServer);
      Bytes toClient = peer.TakeOutput();
      if (!toClient.empty()) engine->Receive(toClient, now);
      if (toServer.empty() && toClient.empty()) return;
    }
    FAIL() << "the conversation did not settle";
  }

  void Connect() {
    engine->Start(now);
    Pump();
    ASSERT_EQ(rec.connected, std::vector<ConnectionStatus>{ConnectionStatus::Success}) << Says();
  }

  ChannelEntry* Join() {
    Bytes ownId = wire::EncodeIdPayload(server.clientId);
    CommandArgument args[] = {{1, AsBytes(server.channelName)}, {2, ownId}};
    EXPECT_NE(engine->SendCommand(14, 0, args), 0);
    Pump();
    if (rec.replies.empty()) return nullptr;
    return rec.replies.back().channel;
  }

  // Connects and joins a channel whose other members WHOIS can name.
  ChannelEntry* JoinWith(const std::vector<std::pair<wire::ClientId, std::string>>& members) {
    for (const auto& [id, nick] : members) server.AddMember(id, nick);
    Connect();
    return Join();
  }

  // The server's JOIN notification: joiner came onto our channel.
  void NotifyJoin(const wire::Id& joiner) {
    server.SendNotify(NotifyType::Join, {{1, wire::EncodeIdPayload(joiner)}, {2, wire::EncodeIdPayload(server.channelId)}},
                      server.channelId);
  }

  void AdvanceTo(TimePoint when) {
    now = when;
    engine->OnTimer(now);
    Pump();
  }

  std::string Says() const {
    std::string all;
    for (const auto& s : rec.says) all += s + "\n";
    return all + server.failure;
  }

  Recorder rec;
  std::string nickname;
  EngineSettings tuning;  // limits and timers a test changes before Restart()
  std::unique_ptr<Client> client;
  ScriptedServer server;
  std::unique_ptr<Engine> engine;
  TimePoint now{};
};

TEST_F(EngineTest, BringUpRegistersAndIdentifies) {
  Connect();
  ASSERT_TRUE(server.failure.empty()) << server.failure;
  ASSERT_EQ(rec.verifiedKeys.size(), 1u);
  EXPECT_EQ(rec.verifiedKeys[0], ServerKeyPair().Public().Blob());

  // Authentication request, authentication, registration, then IDENTIFY and INFO, in this order.
  std::vector<PacketType> types;
  for (const auto& p : server.received) types.push_back(p.type);
  ASSERT_GE(types.size(), 5u);
  EXPECT_EQ(types[0], PacketType::ConnectionAuthRequest);
  EXPECT_EQ(types[1], PacketType::ConnectionAuth);
  EXPECT_EQ(types[2], PacketType::NewClient);
  EXPECT_EQ(server.received[1].data, (Bytes{0x00, 0x04, 0x00, 0x01}));

  // Before NEW_ID nothing carries a source ID; the server is addressed by the ID of its key exchange reply.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(server.received[i].src.Empty());
    EXPECT_EQ(server.received[i].dst, server.serverId);
  }
  // The server said 1.2: the nickname field of NEW_CLIENT is there, and empty.
  Bytes expected;
  ByteWriter(expected).Len16("alice").Len16("Alice Example").U16(0);
  EXPECT_EQ(server.received[2].data, expected);

  auto identify = server.Commands(CommandId::Identify);
  auto info = server.Commands(CommandId::Info);
  ASSERT_EQ(identify.size(), 1u);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(identify[0].ident, 1);
  EXPECT_EQ(info[0].ident, 2);
  EXPECT_EQ(Copy(*identify[0].arguments.Get(5)), wire::EncodeIdPayload(server.clientId));
  EXPECT_EQ(Copy(*info[0].arguments.Get(2)), wire::EncodeIdPayload(server.serverId));
  // After NEW_ID every packet comes from our client ID and goes to the server.
  for (std::size_t i = 3; i < server.received.size(); ++i) {
    EXPECT_EQ(server.received[i].src, server.clientId);
    EXPECT_EQ(server.received[i].dst, server.serverId);
  }
  EXPECT_EQ(engine->LocalId().size(), 16u);
  ASSERT_EQ(rec.notes.size(), 1u);
  EXPECT_EQ(rec.notes[0].text, "Welcome to the SILC Network");
}

TEST_F(EngineTest, NicknameGoesInNickForOlderServersAndHoldsCommandsUntilTheReply) {
  nickname = "Ally";
  Restart();
  Connect();
  auto nick = server.Commands(CommandId::Nick);
  ASSERT_EQ(nick.size(), 1u);
  EXPECT_EQ(AsText(*nick[0].arguments.Get(1)), "Ally");

  // A JOIN while the NICK is unanswered waits: the server would drop it under the old ID.
  Bytes ownId = wire::EncodeIdPayload(server.clientId);
  CommandArgument args[] = {{1, AsBytes("chat")}, {2, ownId}};
  engine->SendCommand(14, 0, args);
  Pump();
  EXPECT_TRUE(server.Commands(CommandId::Join).empty());

  wire::ClientId renamed = MakeClientId(9);
  Bytes newId = wire::EncodeIdPayload(renamed.AsId());
  server.SendReply(CommandId::Nick, nick[0].ident, 0, {{2, newId}, {3, AsBytes("Ally")}});
  server.clientId = renamed.AsId();
  Pump();
  auto join = server.Commands(CommandId::Join);
  ASSERT_EQ(join.size(), 1u);
  EXPECT_EQ(server.Last(PacketType::Command)->src, renamed.AsId());
  EXPECT_EQ(Copy(*join[0].arguments.Get(2)), newId);
}

// A nickname whose client IDs are all in use is asked for again with a short suffix, said once; commands wait
// for the name that is taken, and go under the client ID it brings.
TEST_F(EngineTest, AFullNicknameIsAskedForAgainWithASuffix) {
  nickname = "Ally";
  Restart();
  Connect();
  Bytes ownId = wire::EncodeIdPayload(server.clientId);
  CommandArgument args[] = {{1, AsBytes("chat")}, {2, ownId}};
  engine->SendCommand(14, 0, args);
  for (std::uint8_t refusal : {std::uint8_t{43}, std::uint8_t{24}}) {  // BAD_NICKNAME (silcd), NICKNAME_IN_USE
    server.SendReply(CommandId::Nick, server.Commands(CommandId::Nick).back().ident, refusal, {});
    Pump();
  }
  const auto nick = server.Commands(CommandId::Nick);
  ASSERT_EQ(nick.size(), 3u) << Says();
  for (std::size_t i = 1; i < nick.size(); ++i) {
    const std::string asked(AsText(*nick[i].arguments.Get(1)));
    EXPECT_TRUE(asked.size() == 7 && asked.starts_with("Ally-")) << asked;
  }
  EXPECT_TRUE(server.Commands(CommandId::Join).empty());
  EXPECT_EQ(std::ranges::count_if(rec.says, [](const std::string& say) { return say.find("in use") != std::string::npos; }),
            1);

  wire::ClientId renamed = MakeClientId(9);
  server.SendReply(CommandId::Nick, nick.back().ident, 0, {{2, wire::EncodeIdPayload(renamed.AsId())}});
  server.clientId = renamed.AsId();
  Pump();
  ASSERT_EQ(server.Commands(CommandId::Join).size(), 1u);
  EXPECT_EQ(server.Last(PacketType::Command)->src, renamed.AsId());
}

// Registering under another name puts it in NEW_CLIENT itself, also for a server that takes the nickname by NICK,
// and needs no NICK.
TEST_F(EngineTest, AnotherNameToRegisterUnderGoesInNewClient) {
  nickname = "Ally";
  tuning.registerAs = "Ally-2a";
  Restart();
  Connect();
  Bytes expected;
  ByteWriter(expected).Len16("alice").Len16("Alice Example").Len16("Ally-2a");
  ASSERT_NE(server.Last(PacketType::NewClient), nullptr);
  EXPECT_EQ(server.Last(PacketType::NewClient)->data, expected);
  EXPECT_TRUE(server.Commands(CommandId::Nick).empty());
}

// A server that refuses the registration with DISCONNECT: the attempt fails, and the connection tells what the server
// said and which name it refused.
TEST_F(EngineTest, ARefusedRegistrationTellsWhatTheServerSaidOfWhichName) {
  server.answerNewClient = false;
  engine->Start(now);
  Pump();
  EXPECT_EQ(engine->Refused(), nullptr);
  server.Send(PacketType::Disconnect, wire::Id{}, wire::EncodeDisconnect(43, "Cannot register 'alice': full"));
  Pump();
  ASSERT_EQ(rec.connected, std::vector<ConnectionStatus>{ConnectionStatus::ErrorProtocol});
  const Refusal* refusal = engine->Refused();
  ASSERT_NE(refusal, nullptr);
  EXPECT_TRUE(refusal->registration);
  EXPECT_EQ(refusal->nickname, "alice");
  EXPECT_TRUE(refusal->NicknameFull());
  EXPECT_EQ(refusal->Text(), "the server refused the registration: Bad nickname: Cannot register 'alice': full");
  EXPECT_NE(std::find(rec.says.begin(), rec.says.end(), refusal->Text()), rec.says.end());
}

// Fullwidth "ＡＬＩＣＥ" is the user name "alice" as servers compare names: no NICK to hold commands for.
TEST_F(EngineTest, NoNickForANicknameThatServersTakeForTheUserName) {
  nickname = "\uFF21\uFF2C\uFF29\uFF23\uFF25";
  Restart();
  Connect();
  EXPECT_TRUE(server.Commands(CommandId::Nick).empty());
}

TEST_F(EngineTest, JoinReplyGivesTheChannelWithItsMembersResolved) {
  wire::ClientId bob = MakeClientId(2);
  ChannelEntry* channel = JoinWith({{bob, "bob"}});
  ASSERT_NE(channel, nullptr) << Says();
  ASSERT_EQ(rec.replies.size(), 1u);
  EXPECT_TRUE(rec.replies[0].success);
  EXPECT_EQ(rec.replies[0].command, 14);
  EXPECT_EQ(channel->name, "chat");
  EXPECT_EQ(channel->id, Copy(server.channelId.Raw()));
  EXPECT_EQ(channel->cipher, "aes-256-cbc");
  EXPECT_EQ(channel->hmac, "hmac-sha1-96");
  ASSERT_EQ(channel->members.size(), 2u);
  EXPECT_EQ(channel->members[0].client->nickname, "alice");
  EXPECT_EQ(channel->members[0].mode, 3u);
  EXPECT_EQ(channel->members[1].client->nickname, "bob");  // "@scripted" cut off

  // The unknown member was asked for with one WHOIS, argument 4.
  auto whois = server.Commands(CommandId::Whois);
  ASSERT_EQ(whois.size(), 1u);
  EXPECT_TRUE(whois[0].arguments.Has(4));

  // Servers tell the joiner of its own join too: that changes neither the list nor our founder's mode.
  NotifyJoin(server.clientId);
  Pump();
  ASSERT_EQ(channel->members.size(), 2u);
  EXPECT_EQ(channel->members[0].mode, 3u);
}

TEST_F(EngineTest, ChannelMessagesBothWays) {
  wire::ClientId bob = MakeClientId(2);
  ChannelEntry* channel = JoinWith({{bob, "bob"}});
  ASSERT_NE(channel, nullptr);

  ASSERT_TRUE(engine->SendChannelMessage(channel, 0x0080, AsBytes("<chunk id='1'/>")));
  Pump();
  const wire::Packet* sent = server.Last(PacketType::ChannelMessage);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->src, server.clientId);
  EXPECT_EQ(sent->dst, server.channelId);
  auto opened = server.OpenMessage(*sent);
  ASSERT_TRUE(opened) << opened.ErrorText();
  EXPECT_EQ(opened->flags, 0x0080);
  EXPECT_EQ(AsText(opened->data), "<chunk id='1'/>");

  // The largest message that fits goes out whole; one byte more is refused, not cut.
  std::size_t max = engine->MaxChannelMessage(channel);
  EXPECT_GT(max, 60000u);
  EXPECT_TRUE(engine->SendChannelMessage(channel, 0, Bytes(max, 'x')));
  EXPECT_FALSE(engine->SendChannelMessage(channel, 0, Bytes(max + 1, 'x')));
  Pump();
  EXPECT_EQ(server.OpenMessage(*server.Last(PacketType::ChannelMessage))->data.size(), max);

  server.RelayMessage(bob, 0, "hello");
  Pump();
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0].nick, "bob");
  EXPECT_EQ(rec.messages[0].text, "hello");
  EXPECT_EQ(rec.messages[0].channel, channel);
}

// After a join across servers, entities wait until joinSettle has passed without another such join, then leave in
// the order given; a join on our own server makes nothing wait.
TEST_F(EngineTest, EntitiesWaitUntilJoinsAcrossServersHaveSettled) {
  wire::ClientId bob = MakeClientId(2, 2), carol = MakeClientId(3, 3), dave = MakeClientId(4);
  server.directory[Copy(carol.Raw())] = {"carol", "carol@host", "Carol C"};
  server.directory[Copy(dave.Raw())] = {"dave", "dave@host", "Dave D"};
  ChannelEntry* channel = JoinWith({{bob, "bob"}});
  ASSERT_NE(channel, nullptr);
  const TimePoint joined = now;
  auto sent = [&] {
    std::vector<std::string> texts;
    for (const wire::Packet& p : server.received)
      if (p.type == PacketType::ChannelMessage) texts.emplace_back(AsText(server.OpenMessage(p)->data));
    return texts;
  };

  ASSERT_TRUE(engine->SendChannelEntity(channel, 0x0080, Bytes{'1'}));
  AdvanceTo(joined + seconds(2));
  NotifyJoin(carol.AsId());
  Pump();  // carol, of a third server, joins 2 s after us: the wait runs to 5 s
  ASSERT_TRUE(engine->SendChannelEntity(channel, 0x0080, Bytes{'2'}));
  AdvanceTo(joined + std::chrono::milliseconds(4999));
  EXPECT_TRUE(sent().empty());
  EXPECT_GT(engine->QueuedBytes(), 0u);
  EXPECT_LE(engine->NextTimer(), joined + seconds(5));
  AdvanceTo(joined + seconds(5));
  EXPECT_EQ(sent(), (std::vector<std::string>{"1", "2"}));

  NotifyJoin(dave.AsId());
  Pump();
  ASSERT_TRUE(engine->SendChannelEntity(channel, 0x0080, Bytes{'3'}));
  Pump();
  EXPECT_EQ(sent(), (std::vector<std::string>{"1", "2", "3"})) << "a join on our server: at once";
}

// Joins across servers that never stop hold entities no longer than kLongestSettle; output handed over for good
// takes them at once.
TEST_F(EngineTest, EndlessJoinsHoldEntitiesOnlySoLong) {
  ChannelEntry* channel = JoinWith({{MakeClientId(2, 2), "bob"}});
  ASSERT_NE(channel, nullptr);
  const TimePoint joined = now;
  auto joins = [&](std::uint8_t tag) {
    wire::ClientId joiner = MakeClientId(tag, 2);
    server.directory[Copy(joiner.Raw())] = {"j" + std::to_string(tag), "j@host", "J"};
    NotifyJoin(joiner.AsId());
  };
  ASSERT_TRUE(engine->SendChannelEntity(channel, 0x0080, Bytes{'x'}));
  for (int n = 1; seconds(2 * n) < EngineState::kLongestSettle; ++n) {  // a join every 2 s
    now = joined + seconds(2 * n) - std::chrono::milliseconds(1);
    joins(static_cast<std::uint8_t>(10 + n));
    AdvanceTo(now);
    EXPECT_EQ(server.Last(PacketType::ChannelMessage), nullptr) << "after " << 2 * n << " s";
  }
  AdvanceTo(joined + EngineState::kLongestSettle);
  ASSERT_NE(server.Last(PacketType::ChannelMessage), nullptr);

  // The next join starts a new wait; what waits then still goes when the output is handed over for good.
  joins(99);
  Pump();
  ASSERT_TRUE(engine->SendChannelEntity(channel, 0x0080, Bytes{'y'}));
  Pump();
  EXPECT_EQ(AsText(server.OpenMessage(*server.Last(PacketType::ChannelMessage))->data), "x");
  server.Receive(engine->TakeOutput().Pending());
  EXPECT_EQ(AsText(server.OpenMessage(*server.Last(PacketType::ChannelMessage))->data), "y");
}

// An entity longer than one channel message leaves as message/partial fragments cut as the output drains, each
// fitting one message; one that fits goes whole, and what is sent while fragments wait stays behind them.
TEST_F(EngineTest, LargeEntityLeavesAsFragmentsInOrder) {
  wire::ClientId bob = MakeClientId(2);
  ChannelEntry* channel = JoinWith({{bob, "bob"}});
  ASSERT_NE(channel, nullptr);
  const std::size_t max = engine->MaxChannelMessage(channel);
  const std::size_t first = server.received.size();

  ASSERT_TRUE(engine->SendChannelEntity(channel, 0x0080, Bytes(max, 'w')));
  EXPECT_EQ(engine->QueuedBytes(), engine->Output().size()) << "what fits is encoded at once, nothing waits";
  Pump();
  ASSERT_EQ(server.received.size(), first + 1);
  EXPECT_EQ(server.OpenMessage(server.received.back())->data, Bytes(max, 'w')) << "sent whole, as it is";

  const Bytes large = Bytes(1024 * 1024, 'L');
  ASSERT_TRUE(engine->SendChannelEntity(channel, 0x0080, large));
  EXPECT_LT(engine->Output().size(), 3 * max) << "only the first fragments are cut before the output drains";
  EXPECT_GT(engine->QueuedBytes(), large.size() - 3 * max);
  ASSERT_TRUE(engine->SendChannelEntity(channel, 0x0080, Copy(AsBytes("after"))));
  Pump();
  EXPECT_EQ(engine->QueuedBytes(), 0u);

  PartialAssembler assembler;
  std::vector<PartialAssembler::Outcome> outcomes;
  Bytes assembled, last;
  for (std::size_t i = first + 1; i < server.received.size(); ++i) {
    auto opened = server.OpenMessage(server.received[i]);
    ASSERT_TRUE(opened) << opened.ErrorText();
    EXPECT_EQ(opened->flags, 0x0080);
    auto added = assembler.Add(bob.Raw(), opened->data, now);
    outcomes.push_back(added.outcome);
    if (added.outcome == PartialAssembler::Outcome::Complete) assembled = added.entity;
    last = opened->data;
  }
  ASSERT_GT(outcomes.size(), 17u);
  EXPECT_EQ(outcomes[outcomes.size() - 2], PartialAssembler::Outcome::Complete);
  EXPECT_EQ(assembled, large);
  EXPECT_EQ(AsText(last), "after");
}

// With the signed flag every fragment is signed, and each is cut small enough for its signed payload.
TEST_F(EngineTest, SignedLargeEntityLeavesAsSignedFragments) {
  wire::ClientId bob = MakeClientId(2);
  ChannelEntry* channel = JoinWith({{bob, "bob"}});
  ASSERT_NE(channel, nullptr);
  const std::size_t first = server.received.size();
  const std::uint16_t flags = wire::MessageFlag::Signed | wire::MessageFlag::Data;
  const Bytes entity(3 * engine->MaxChannelMessage(channel), 's');
  ASSERT_TRUE(engine->SendChannelEntity(channel, flags, entity));
  Pump();
  const keys::PublicKey& ours = ClientKeyPair().Public();
  PartialAssembler assembler;
  Bytes assembled;
  for (std::size_t i = first; i < server.received.size(); ++i) {
    auto opened = server.OpenMessage(server.received[i]);
    ASSERT_TRUE(opened) << opened.ErrorText();
    EXPECT_EQ(opened->flags, flags);
    ASSERT_TRUE(opened->signature);
    EXPECT_TRUE(ours.Verify(Hash::ByName("sha1")->Digest(opened->signature->signedData), opened->signature->signature));
    auto added = assembler.Add(bob.Raw(), opened->data, now);
    if (added.outcome == PartialAssembler::Outcome::Complete) assembled = added.entity;
  }
  EXPECT_EQ(server.received.size() - first, 4u);
  EXPECT_EQ(assembled, entity);
  EXPECT_EQ(Says(), "");

  const std::size_t sentBefore = server.received.size();
  EXPECT_FALSE(engine->SendChannelEntity(channel, wire::MessageFlag::Signed, Bytes(entity.size(), 'l')))
      << "a signed line without the data flag is never cut";
  Pump();
  EXPECT_EQ(server.received.size(), sentBefore);
}

// Kicked while fragments wait: the rest of the entity, and what waits behind it, is dropped with a warning.
TEST_F(EngineTest, QueuedFragmentsEndWhenTheChannelCanNoLongerBeSentOn) {
  wire::ClientId bob = MakeClientId(2);
  ChannelEntry* channel = JoinWith({{bob, "bob"}});
  ASSERT_NE(channel, nullptr);
  const std::size_t first = server.received.size();
  ASSERT_TRUE(engine->SendChannelEntity(channel, 0x0080, Bytes(1024 * 1024, 'K')));
  ASSERT_TRUE(engine->SendChannelEntity(channel, 0x0080, Copy(AsBytes("behind"))));
  server.SendNotify(NotifyType::Kicked,
                    {{1, wire::EncodeIdPayload(server.clientId)}, {2, AsBytes("bye")},
                     {3, wire::EncodeIdPayload(bob.AsId())}},
                    server.channelId);
  Pump();
  EXPECT_FALSE(channel->joined);
  EXPECT_EQ(engine->QueuedBytes(), 0u);
  EXPECT_LT(server.received.size() - first, 5u) << "only what was cut before the kick left";
  EXPECT_NE(Says().find("2 queued channel messages were dropped: the channel can no longer be sent on"),
            std::string::npos)
      << Says();
}

// Nothing is written for a channel where nobody else is: it would reach no one, and real servers lose a lone
// sender's session when another client arrives. A joiner counts from the moment its JOIN notification arrives,
// also while that waits behind held work, not once WHOIS has named it; when the last other member leaves, what is
// left of a message in fragments is dropped without a word.
TEST_F(EngineTest, NothingIsWrittenToAChannelWithoutOtherMembers) {
  ChannelEntry* channel = JoinWith({});
  ASSERT_NE(channel, nullptr);
  const std::size_t first = server.received.size();
  EXPECT_TRUE(engine->SendChannelMessage(channel, 0x0080, AsBytes("to nobody")));
  EXPECT_TRUE(engine->SendChannelEntity(channel, 0x0080, Bytes(300000, 'n')));
  Pump();
  EXPECT_EQ(engine->QueuedBytes(), 0u);
  EXPECT_EQ(server.received.size(), first);

  // carol's private message waits for a WHOIS nobody answers yet, and bob's JOIN waits behind it.
  wire::ClientId bob = MakeClientId(2), carol = MakeClientId(3);
  server.directory[Copy(bob.Raw())] = {"bob", "bob@host", "Bob B"};
  server.directory[Copy(carol.Raw())] = {"carol", "carol@host", "Carol C"};
  server.answerWhois = false;
  Bytes privateMessage;
  ByteWriter(privateMessage).U16(0).Len16("psst").Len16("pad");
  server.Send(PacketType::PrivateMessage, server.clientId, privateMessage, &carol.AsId());
  NotifyJoin(bob.AsId());
  Pump();
  EXPECT_EQ(channel->members.size(), 1u) << "the JOIN is still held";
  ASSERT_TRUE(engine->SendChannelMessage(channel, 0x0080, AsBytes("to bob")));
  Pump();
  ASSERT_NE(server.Last(PacketType::ChannelMessage), nullptr);
  EXPECT_EQ(AsText(server.OpenMessage(*server.Last(PacketType::ChannelMessage))->data), "to bob");
  server.AnswerHeldWhois();
  Pump();
  EXPECT_EQ(channel->members.size(), 2u);

  // bob leaves while a large entity is on its way: the rest of it is not sent, and nothing more is.
  ASSERT_TRUE(engine->SendChannelEntity(channel, 0x0080, Bytes(1024 * 1024, 'L')));
  const std::size_t before = server.received.size();
  server.SendNotify(NotifyType::Leave, {{1, wire::EncodeIdPayload(bob.AsId())}}, server.channelId);
  Pump();
  EXPECT_TRUE(engine->SendChannelMessage(channel, 0x0080, AsBytes("to nobody again")));
  Pump();
  EXPECT_EQ(engine->QueuedBytes(), 0u);
  EXPECT_LT(server.received.size() - before, 10u) << "a 1 MiB entity is 17 fragments";
  EXPECT_NE(AsText(server.OpenMessage(*server.Last(PacketType::ChannelMessage))->data), "to nobody again");
  EXPECT_EQ(Says(), "");
}

// Sent with the signed flag: the signed payload sits in the clear between the encrypted part and the IV, carries
// our public key, and its signature is our key's over the SHA-1 digest of the plaintext and the key fields.
// Received signed messages reach the application with the flag set, and what the check of the signature found.
TEST_F(EngineTest, SignedChannelMessagesBothWays) {
  wire::ClientId bob = MakeClientId(2);
  ChannelEntry* channel = JoinWith({{bob, "bob"}});
  ASSERT_NE(channel, nullptr);

  const std::uint16_t flags = wire::MessageFlag::Signed | wire::MessageFlag::Utf8;
  ASSERT_TRUE(engine->SendChannelMessage(channel, flags, AsBytes("signed hello")));
  Pump();
  const wire::Packet* sent = server.Last(PacketType::ChannelMessage);
  ASSERT_NE(sent, nullptr);
  const keys::PublicKey& ours = ClientKeyPair().Public();
  const std::size_t encrypted = 6 + 12 + wire::ChannelMessagePadding(12);
  const std::size_t signatureLength = ours.ModulusSize();
  Bytes keyFields;
  ByteWriter(keyFields).U16(static_cast<std::uint16_t>(ours.Blob().size())).U16(1).Raw(ours.Blob());
  Bytes signatureLengthField;
  ByteWriter(signatureLengthField).U16(static_cast<std::uint16_t>(signatureLength));
  const ByteView payload = sent->data;
  ASSERT_EQ(payload.size(), encrypted + keyFields.size() + 2 + signatureLength + 16 + 12);
  EXPECT_EQ(Copy(payload.subspan(encrypted, keyFields.size())), keyFields);
  EXPECT_EQ(Copy(payload.subspan(encrypted + keyFields.size(), 2)), signatureLengthField);

  auto opened = server.OpenMessage(*sent);
  ASSERT_TRUE(opened) << opened.ErrorText();
  EXPECT_EQ(opened->flags, flags);
  EXPECT_EQ(AsText(opened->data), "signed hello");
  ASSERT_TRUE(opened->signature);
  const wire::MessageSignature& signature = *opened->signature;
  EXPECT_EQ(Copy(payload.subspan(encrypted + keyFields.size() + 2, signatureLength)), signature.signature);
  EXPECT_TRUE(ours.Verify(Hash::ByName("sha1")->Digest(signature.signedData), signature.signature));
  EXPECT_FALSE(ours.Verify(signature.signedData, signature.signature)) << "the data is hashed before signing";

  wire::MessageSigner bobSigns{1, {}, [](ByteView) -> Result<Bytes> { return Bytes(256, 7); }};
  server.RelayMessage(bob, wire::MessageFlag::Signed, "from bob", 0, &bobSigns);
  Pump();
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0].flags, wire::MessageFlag::Signed);
  EXPECT_EQ(rec.messages[0].text, "from bob");
  EXPECT_EQ(rec.messages[0].signature, SignatureStatus::NoKey) << "the server knows no key for bob";
}

// Signs as pair, carrying its public key or not (as real clients do).
wire::MessageSigner SignerOf(const keys::KeyPair& pair, bool carryKey) {
  wire::MessageSigner signer = MessageSignerFor(pair);
  if (!carryKey) signer.publicKey = {};
  return signer;
}

// Each case has a sender of its own, so that no case finds a key an earlier one fetched.
TEST_F(EngineTest, SignaturesAreCheckedWithTheKeyTheServerHoldsForTheSender) {
  const keys::KeyPair& member = MemberKeyPair();
  const keys::KeyPair& stranger = StrangerKeyPair();
  const wire::MessageSigner garbage{wire::kSilcPublicKey, {}, [](ByteView) -> Result<Bytes> { return Bytes(128, 7); }};
  const Bytes unparsable = {0, 0, 0, 3, 'x', 'y', 'z'};
  wire::MessageSigner claimsAnotherKey = SignerOf(member, true);
  claimsAnotherKey.publicKey = stranger.Public().Blob();
  wire::MessageSigner carriesJunk = SignerOf(member, true);
  carriesJunk.publicKey = unparsable;
  struct Case {
    const char* what;
    std::optional<Bytes> serverKey;  // what GETKEY gives for the sender; nullopt: no such client
    wire::MessageSigner signer;
    SignatureStatus expected;
  };
  const Case cases[] = {
      {"fetched key, no key carried", member.Public().Blob(), SignerOf(member, false), SignatureStatus::Verified},
      {"carried key that is the sender's", member.Public().Blob(), SignerOf(member, true), SignatureStatus::Verified},
      {"signed by another key", member.Public().Blob(), SignerOf(stranger, false), SignatureStatus::Failed},
      {"carried key that is not the sender's", member.Public().Blob(), SignerOf(stranger, true),
       SignatureStatus::Failed},
      {"sender's signature carrying another key", member.Public().Blob(), claimsAnotherKey, SignatureStatus::Failed},
      {"sender's signature carrying an unparsable key", member.Public().Blob(), carriesJunk, SignatureStatus::Failed},
      {"signature of garbage", member.Public().Blob(), garbage, SignatureStatus::Failed},
      {"server knows no such client", std::nullopt, SignerOf(member, true), SignatureStatus::NoKey},
      {"server's key does not parse", unparsable, SignerOf(member, false), SignatureStatus::NoKey},
  };
  std::vector<std::pair<wire::ClientId, std::string>> members;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    members.emplace_back(MakeClientId(static_cast<std::uint8_t>(10 + i)), "member" + std::to_string(i));
    if (cases[i].serverKey) server.publicKeys[Copy(members.back().first.Raw())] = *cases[i].serverKey;
  }
  ASSERT_NE(JoinWith(members), nullptr);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    rec.messages.clear();
    server.RelayMessage(members[i].first, wire::MessageFlag::Signed, "text", 0, &cases[i].signer);
    Pump();
    ASSERT_EQ(rec.messages.size(), 1u) << cases[i].what;
    EXPECT_EQ(rec.messages[0].text, "text") << cases[i].what;
    EXPECT_EQ(rec.messages[0].signature, cases[i].expected) << cases[i].what;
    const Bytes fingerprint = cases[i].expected == SignatureStatus::Verified ? member.Public().Fingerprint() : Bytes{};
    EXPECT_EQ(rec.messages[0].fingerprint, fingerprint) << cases[i].what;
  }
  EXPECT_EQ(server.Commands(CommandId::Getkey).size(), std::size(cases));
}

TEST_F(EngineTest, SendersKeysAreKeptByClientIdUntilItChanges) {
  wire::ClientId bob = MakeClientId(2);
  server.publicKeys[Copy(bob.Raw())] = MemberKeyPair().Public().Blob();
  ChannelEntry* channel = JoinWith({{bob, "bob"}});
  ASSERT_NE(channel, nullptr);
  const wire::MessageSigner bobSigns = SignerOf(MemberKeyPair(), false);
  const wire::MessageSigner otherKey = SignerOf(StrangerKeyPair(), true);
  server.RelayMessage(bob, wire::MessageFlag::Signed, "one", 0, &bobSigns);
  server.RelayMessage(bob, wire::MessageFlag::Signed, "two", 0, &bobSigns);
  Pump();
  // Midway bob signs with another key and carries it: it is not the key his server holds for him.
  server.RelayMessage(bob, wire::MessageFlag::Signed, "new key", 0, &otherKey);
  server.RelayMessage(bob, wire::MessageFlag::Signed, "old key", 0, &bobSigns);
  Pump();
  ASSERT_EQ(rec.messages.size(), 4u);
  const SignatureStatus expected[] = {SignatureStatus::Verified, SignatureStatus::Verified, SignatureStatus::Failed,
                                      SignatureStatus::Verified};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(rec.messages[i].signature, expected[i]) << rec.messages[i].text;
  EXPECT_EQ(server.Commands(CommandId::Getkey).size(), 1u);

  // A new ID (a nickname change) is a new client for the key: its key is asked for again.
  wire::ClientId robert = MakeClientId(3);
  server.publicKeys[Copy(robert.Raw())] = StrangerKeyPair().Public().Blob();
  server.SendNotify(NotifyType::NickChange,
                    {{1, wire::EncodeIdPayload(bob.AsId())}, {2, wire::EncodeIdPayload(robert.AsId())},
                     {3, AsBytes("robert")}},
                    server.channelId);
  server.RelayMessage(robert, wire::MessageFlag::Signed, "renamed", 0, &bobSigns);
  Pump();
  ASSERT_EQ(rec.messages.size(), 5u);
  EXPECT_EQ(rec.messages[4].signature, SignatureStatus::Failed) << "the key held for the new ID is another";
  EXPECT_EQ(server.Commands(CommandId::Getkey).size(), 2u);

  // After a signoff the ID's key is forgotten: the same ID back on the channel is asked for anew.
  server.SendNotify(NotifyType::Signoff, {{1, wire::EncodeIdPayload(robert.AsId())}}, wire::Id{});
  NotifyJoin(robert.AsId());
  server.RelayMessage(robert, wire::MessageFlag::Signed, "back", 0, &bobSigns);
  Pump();
  ASSERT_EQ(rec.messages.size(), 6u);
  EXPECT_EQ(server.Commands(CommandId::Getkey).size(), 3u);
}

// A GETKEY that is never answered holds the signed message, and what arrived after it, until it times out; the
// message then comes with no key, in its place. An answer naming another ID gives no key either.
TEST_F(EngineTest, UnansweredOrMisdirectedGetkeyMeansNoKeyAndKeepsTheOrder) {
  wire::ClientId bob = MakeClientId(2), carol = MakeClientId(3);
  ChannelEntry* channel = JoinWith({{bob, "bob"}, {carol, "carol"}});
  ASSERT_NE(channel, nullptr);
  server.answerGetKey = false;
  const wire::MessageSigner bobSigns = SignerOf(MemberKeyPair(), true);
  server.RelayMessage(bob, wire::MessageFlag::Signed, "signed", 0, &bobSigns);
  server.RelayMessage(carol, 0, "plain");
  Pump();
  EXPECT_TRUE(rec.messages.empty());
  AdvanceTo(now + EngineState::kCommandTimeout + seconds(1));
  ASSERT_EQ(rec.messages.size(), 2u);
  EXPECT_EQ(rec.messages[0].text, "signed");
  EXPECT_EQ(rec.messages[0].signature, SignatureStatus::NoKey);
  EXPECT_EQ(rec.messages[1].text, "plain");
  EXPECT_EQ(rec.messages[1].signature, SignatureStatus::Unsigned);

  // Until the retry time, no key is known without asking again; then the key is asked for once more.
  server.RelayMessage(bob, wire::MessageFlag::Signed, "again", 0, &bobSigns);
  Pump();
  ASSERT_EQ(rec.messages.size(), 3u);
  EXPECT_EQ(rec.messages[2].signature, SignatureStatus::NoKey);
  EXPECT_EQ(server.Commands(CommandId::Getkey).size(), 1u);

  // The answer to the next GETKEY names carol, with carol's key: bob still has no key.
  now += EngineState::kNoKeyRetry;
  server.RelayMessage(bob, wire::MessageFlag::Signed, "misdirected", 0, &bobSigns);
  Pump();
  auto asked = server.Commands(CommandId::Getkey);
  ASSERT_EQ(asked.size(), 2u);
  Bytes carolKey = wire::EncodePublicKeyPayload(wire::kSilcPublicKey, MemberKeyPair().Public().Blob());
  server.SendReply(CommandId::Getkey, asked.back().ident, 0,
                   {{2, wire::EncodeIdPayload(carol.AsId())}, {3, carolKey}});
  Pump();
  ASSERT_EQ(rec.messages.size(), 4u);
  EXPECT_EQ(rec.messages[3].signature, SignatureStatus::NoKey);
}

// Empty and oversized signatures are refused with the message; the session goes on.
TEST_F(EngineTest, MalformedSignedPayloadsAreDropped) {
  wire::ClientId bob = MakeClientId(2);
  server.publicKeys[Copy(bob.Raw())] = MemberKeyPair().Public().Blob();
  ASSERT_NE(JoinWith({{bob, "bob"}}), nullptr);
  for (std::size_t length : {std::size_t{0}, wire::kMaxSignatureLength + 1}) {
    const wire::MessageSigner odd{wire::kSilcPublicKey, {},
                                  [length](ByteView) -> Result<Bytes> { return Bytes(length, 1); }};
    server.RelayMessage(bob, wire::MessageFlag::Signed, "odd", 0, &odd);
  }
  server.RelayMessage(bob, 0, "after");
  Pump();
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0].text, "after");
  EXPECT_TRUE(server.Commands(CommandId::Getkey).empty());
}

TEST_F(EngineTest, MessageFromAnUnknownSenderWaitsForWhois) {
  wire::ClientId bob = MakeClientId(2);
  ChannelEntry* channel = JoinWith({{bob, "bob"}});
  ASSERT_NE(channel, nullptr);
  rec.notes.clear();
  wire::ClientId carol = MakeClientId(3), ghost = MakeClientId(4);
  Bytes carolRaw = Copy(carol.Raw());
  Bytes carolId = wire::EncodeIdPayload(carol.AsId()), ghostId = wire::EncodeIdPayload(ghost.AsId());
  Bytes channelId = wire::EncodeIdPayload(server.channelId);
  server.directory[carolRaw] = {"carol", "carol@host", "Carol C"};

  // The JOIN notify and the message that follows are held for the WHOIS; a known member's message behind
  // them keeps its place. All come out in the order they arrived.
  server.SendNotify(NotifyType::Join, {{1, carolId}, {2, channelId}}, server.channelId);
  server.RelayMessage(carol, 0, "first words");
  server.RelayMessage(bob, 0, "welcome");
  Bytes beforeAnswer = server.TakeOutput();
  engine->Receive(beforeAnswer, now);
  EXPECT_TRUE(rec.messages.empty());
  EXPECT_TRUE(rec.notes.empty());
  Pump();
  ASSERT_EQ(rec.notes.size(), 1u);
  EXPECT_EQ(rec.notes[0].type, 2);
  EXPECT_EQ(rec.notes[0].nick, "carol");
  ASSERT_EQ(rec.messages.size(), 2u);
  EXPECT_EQ(rec.messages[0].nick, "carol");
  EXPECT_EQ(rec.messages[0].text, "first words");
  EXPECT_EQ(rec.messages[1].nick, "bob");
  EXPECT_EQ(server.Commands(CommandId::Whois).size(), 2u);  // bob at the JOIN, carol now

  // Nobody can name the ghost: its JOIN and message are dropped once the server says so.
  server.SendNotify(NotifyType::Join, {{1, ghostId}, {2, channelId}}, server.channelId);
  server.RelayMessage(ghost, 0, "boo");
  Pump();
  EXPECT_EQ(rec.messages.size(), 2u);
  EXPECT_EQ(rec.notes.size(), 1u);
}

// Everything that arrives while a WHOIS is unanswered waits, in order, however much it is: the JOIN reply at the
// front too. Past the limit the engine asks the shell to stop reading instead of dropping anything.
TEST_F(EngineTest, WorkHeldForAnUnansweredWhoisIsNeverDroppedAndStopsTheInputWhenFull) {
  tuning.maxHeldInput = 64 * 1024;
  Restart();
  wire::ClientId bob = MakeClientId(2);
  server.AddMember(bob, "bob");
  server.answerWhois = false;
  Connect();
  EXPECT_EQ(Join(), nullptr);  // the JOIN reply waits for bob's nickname
  EXPECT_TRUE(engine->TakesInput());

  constexpr int kMessages = 3000;
  for (int i = 0; i < kMessages; ++i) server.RelayMessage(bob, 0, "message " + std::to_string(i));
  const Bytes relayed = server.TakeOutput();
  for (std::size_t at = 0; at < relayed.size(); at += 65536)  // as socket reads come
    engine->Receive(ByteView(relayed).subspan(at, std::min<std::size_t>(65536, relayed.size() - at)), now);
  EXPECT_FALSE(engine->TakesInput());
  EXPECT_TRUE(rec.messages.empty());

  server.AnswerHeldWhois();
  Pump();
  EXPECT_TRUE(engine->TakesInput());
  ASSERT_EQ(rec.replies.size(), 1u) << Says();
  EXPECT_NE(rec.replies[0].channel, nullptr);
  ASSERT_EQ(rec.messages.size(), static_cast<std::size_t>(kMessages));
  for (int i = 0; i < kMessages; ++i) ASSERT_EQ(rec.messages[i].text, "message " + std::to_string(i));
}

// The joiners that one pass of input names are asked for together, as many as one WHOIS carries; the replies
// come as a list in which IDs nobody knows carry an error, and only those joiners are left out.
TEST_F(EngineTest, AJoinStormIsResolvedWithFewWhoisQueries) {
  ASSERT_NE(JoinWith({}), nullptr);
  rec.notes.clear();
  const std::size_t before = server.Commands(CommandId::Whois).size();
  constexpr int kJoiners = 300;
  std::vector<std::string> expected;
  for (int i = 0; i < kJoiners; ++i) {
    std::uint8_t raw[16] = {0x7F, 0, 0, 1, 0xA0, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
    const wire::ClientId joiner = *wire::ClientId::FromRaw(raw);
    const std::string nick = "joiner" + std::to_string(i);
    if (i % 100 != 7) {
      server.directory[Copy(joiner.Raw())] = {nick, nick + "@host", nick};
      expected.push_back(nick);
    }
    NotifyJoin(joiner.AsId());
  }
  engine->Receive(server.TakeOutput(), now);
  Pump();

  const auto whois = server.Commands(CommandId::Whois);
  ASSERT_EQ(whois.size(), before + 2);
  EXPECT_EQ(whois[before].arguments.Count(), EngineState::kMaxAsked);
  EXPECT_EQ(whois[before + 1].arguments.Count(), kJoiners - EngineState::kMaxAsked);
  std::vector<std::string> joined;
  for (const auto& note : rec.notes)
    if (note.type == 2) joined.push_back(note.nick);
  EXPECT_EQ(joined, expected);
}

// Joiners that come one pass after another while a WHOIS is unanswered wait for it and are asked for together.
TEST_F(EngineTest, JoinersThatComeWhileAWhoisIsUnansweredAreAskedForTogether) {
  ASSERT_NE(JoinWith({}), nullptr);
  rec.notes.clear();
  server.answerWhois = false;
  const std::size_t before = server.Commands(CommandId::Whois).size();
  std::vector<std::string> expected;
  for (std::uint8_t tag = 10; tag < 14; ++tag) {
    const wire::ClientId joiner = MakeClientId(tag);
    expected.push_back("joiner" + std::to_string(tag));
    server.directory[Copy(joiner.Raw())] = {expected.back(), "j@host", "J"};
    NotifyJoin(joiner.AsId());
    Pump();  // one pass each
  }
  EXPECT_EQ(server.Commands(CommandId::Whois).size(), before + 1);
  server.answerWhois = true;
  server.AnswerHeldWhois();
  Pump();
  const auto whois = server.Commands(CommandId::Whois);
  ASSERT_EQ(whois.size(), before + 2);
  EXPECT_EQ(whois.back().arguments.Count(), 3u);
  std::vector<std::string> joined;
  for (const auto& note : rec.notes)
    if (note.type == 2) joined.push_back(note.nick);
  EXPECT_EQ(joined, expected);
}

// A member that left before it could be named: its data message still arrives, with no nickname; a message for
// people from it is dropped.
TEST_F(EngineTest, ADataMessageFromAMemberNobodyCouldNameIsStillDelivered) {
  ASSERT_NE(JoinWith({{MakeClientId(2), "bob"}}), nullptr);
  wire::ClientId gone = MakeClientId(6);
  const Bytes goneId = wire::EncodeIdPayload(gone.AsId()), channelId = wire::EncodeIdPayload(server.channelId);
  server.SendNotify(NotifyType::Join, {{1, goneId}, {2, channelId}}, server.channelId);
  server.RelayMessage(gone, wire::MessageFlag::Data, "a chunk");
  server.RelayMessage(gone, 0, "words");
  Pump();
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0].nick, "");
  EXPECT_EQ(rec.messages[0].flags, wire::MessageFlag::Data);
  EXPECT_EQ(rec.messages[0].text, "a chunk");
}

TEST_F(EngineTest, ChannelKeySwitchKeepsTheRecentOldKeysWhateverTheirAge) {
  wire::ClientId bob = MakeClientId(2);
  ChannelEntry* channel = JoinWith({{bob, "bob"}});
  ASSERT_NE(channel, nullptr);

  server.RekeyChannel();
  server.RelayMessage(bob, 0, "under the old key", 1);
  server.RelayMessage(bob, 0, "under the new key", 0);
  Pump();
  ASSERT_EQ(rec.messages.size(), 2u);
  EXPECT_EQ(rec.messages[0].text, "under the old key");
  EXPECT_EQ(rec.messages[1].text, "under the new key");

  // Sending uses the new key at once.
  ASSERT_TRUE(engine->SendChannelMessage(channel, 0, AsBytes("reply")));
  Pump();
  EXPECT_TRUE(server.OpenMessage(*server.Last(PacketType::ChannelMessage)));

  // However late a message under a recent old key comes, it is read; only keys beyond the newest kept ones expire.
  AdvanceTo(now + seconds(600));
  server.RelayMessage(bob, 0, "late", 1);
  Pump();
  ASSERT_EQ(rec.messages.size(), 3u);
  EXPECT_EQ(rec.messages[2].text, "late");

  const int kept = static_cast<int>(ChannelKeyRing::kKeptOldKeys);
  for (int i = 0; i < kept; ++i) server.RekeyChannel();
  Pump();
  server.RelayMessage(bob, 0, "still kept", kept);
  server.RelayMessage(bob, 0, "dropped", kept + 1);
  AdvanceTo(now + ChannelKeyRing::kOldKeyLife);
  Pump();
  ASSERT_EQ(rec.messages.size(), 4u);
  EXPECT_EQ(rec.messages[3].text, "still kept");
}

// Everything that arrives behind work waiting for an unanswered WHOIS keeps its order, however long it waits;
// a channel message is read under the key it came under, also after more key changes than old keys are kept
// and for longer than old keys live.
TEST_F(EngineTest, HeldChannelMessagesAreReadUnderTheKeyTheyCameUnder) {
  const wire::ClientId bob = MakeClientId(2), carol = MakeClientId(3);
  ASSERT_NE(JoinWith({{bob, "bob"}}), nullptr);
  server.directory[Copy(carol.Raw())] = {"carol", "carol@host", "Carol C"};
  server.answerWhois = false;
  NotifyJoin(carol.AsId());
  Pump();
  rec.reported.clear();

  std::vector<std::string> expected{"note 2 carol"};
  const int keyChanges = static_cast<int>(ChannelKeyRing::kKeptOldKeys) + 36;
  for (int i = 0; i < keyChanges; ++i) {
    server.RekeyChannel();
    const std::string text = "message " + std::to_string(i);
    server.RelayMessage(i % 3 == 0 ? carol : bob, 0, text);
    expected.push_back("message " + text);
    if (i % 20 == 0) {
      Bytes payload;
      ByteWriter(payload).U16(0).Len16(text).Len16("pad");
      server.Send(PacketType::PrivateMessage, server.clientId, payload, &bob.AsId());
      server.SendNotify(NotifyType::None, {{1, AsBytes(text)}}, wire::Id{});
      expected.insert(expected.end(), {"private " + text, "note 0 "});
    }
    AdvanceTo(now + std::chrono::milliseconds(250));
  }
  ASSERT_GT(now - TimePoint{}, ChannelKeyRing::kOldKeyLife + seconds(5));
  EXPECT_TRUE(rec.reported.empty());

  server.AnswerHeldWhois();
  Pump();
  EXPECT_EQ(rec.reported, expected) << Says();
  EXPECT_TRUE(rec.disconnected.empty());
}

// A channel private key made from secret, as the members make it.
wire::ChannelKey PrivateKeyFor(std::string_view secret) {
  return std::move(*wire::ChannelKey::Create("aes-256-cbc", ske::ChannelPrivateKey(AsBytes(secret)),
                                             ChannelKeyRing::kChannelHmac));
}

// Mode changes and channel keys that come while work is held count in order: a held message is delivered when, at
// its turn, the channel takes the kind of key it came under. A message that only the private key the application
// adds once told of the join opens is read at its turn.
TEST_F(EngineTest, HeldChannelMessagesFollowTheChannelModeOfTheirTurn) {
  const wire::ClientId bob = MakeClientId(2);
  server.AddMember(bob, "bob");
  server.answerWhois = false;
  Connect();
  wire::ChannelKey privateKey = PrivateKeyFor("s3cret");
  rec.onReply = [&] {
    if (rec.replies.back().channel != nullptr) {
      EXPECT_NE(engine->AddChannelPrivateKey(rec.replies.back().channel, ChannelSecretKey::FromSecret(AsBytes("s3cret")).Key()), 0u);
    }
  };
  EXPECT_EQ(Join(), nullptr);  // the reply waits for bob's nickname
  rec.reported.clear();
  const Bytes bobId = wire::EncodeIdPayload(bob.AsId());
  auto modeChange = [&](std::uint32_t mode) {
    server.SendNotify(NotifyType::CmodeChange, {{1, bobId}, {2, U32Bytes(mode)}}, server.channelId);
  };
  server.RelayMessageUnder(privateKey, bob, 0, "before the private key was added");
  modeChange(kChannelModePrivateKey);
  server.RelayMessageUnder(privateKey, bob, 0, "private");
  server.RelayMessage(bob, 0, "under the server's key in private-key mode");
  modeChange(0);
  server.RekeyChannel();
  server.RelayMessage(bob, 0, "public again");
  Pump();
  EXPECT_TRUE(rec.reported.empty());

  server.AnswerHeldWhois();
  Pump();
  ASSERT_EQ(rec.replies.size(), 1u);
  EXPECT_EQ(rec.reported, (std::vector<std::string>{"message before the private key was added", "note 7 bob",
                                                    "message private", "note 7 bob", "message public again"}))
      << Says();
  const auto refused = std::count_if(rec.says.begin(), rec.says.end(), [](const std::string& said) {
    return said.find("came under the server's channel key") != std::string::npos;
  });
  EXPECT_EQ(refused, 1) << Says();
}

TEST_F(EngineTest, NotificationsChangeMemberLists) {
  wire::ClientId bob = MakeClientId(2), dave = MakeClientId(5);
  ChannelEntry* channel = JoinWith({{bob, "bob"}, {dave, "dave"}});
  ASSERT_NE(channel, nullptr);
  ASSERT_EQ(channel->members.size(), 3u);
  Bytes bobId = wire::EncodeIdPayload(bob.AsId()), daveId = wire::EncodeIdPayload(dave.AsId());
  Bytes selfId = wire::EncodeIdPayload(server.clientId);
  rec.notes.clear();

  server.SendNotify(NotifyType::Motd, {{1, AsBytes("be nice")}}, wire::Id{});
  server.SendNotify(NotifyType::Leave, {{1, bobId}}, server.channelId);
  server.SendNotify(static_cast<NotifyType>(99), {{1, AsBytes("from the future")}}, wire::Id{});
  server.SendNotify(NotifyType::TopicSet, {{1, daveId}, {2, AsBytes("topic")}}, server.channelId);
  server.SendNotify(NotifyType::Signoff, {{1, daveId}, {2, AsBytes("gone")}}, server.channelId);
  Pump();
  ASSERT_EQ(rec.notes.size(), 3u);
  EXPECT_EQ(rec.notes[0].type, 9);
  EXPECT_EQ(rec.notes[0].text, "be nice");
  EXPECT_EQ(rec.notes[1].type, 3);
  EXPECT_EQ(rec.notes[1].nick, "bob");
  EXPECT_EQ(rec.notes[2].type, 4);
  EXPECT_EQ(rec.notes[2].text, "gone");
  ASSERT_EQ(channel->members.size(), 1u);
  EXPECT_TRUE(channel->joined);

  // Kicked ourselves: the channel is no longer joined and sending on it fails.
  server.SendNotify(NotifyType::Kicked, {{1, selfId}, {2, AsBytes("bye")}, {3, bobId}}, server.channelId);
  Pump();
  EXPECT_EQ(rec.notes.back().type, 12);
  EXPECT_FALSE(channel->joined);
  EXPECT_FALSE(engine->SendChannelMessage(channel, 0, AsBytes("hello?")));
}

TEST_F(EngineTest, NicknameChangeKeepsTheMemberOnTheChannel) {
  wire::ClientId bob = MakeClientId(2), robert = MakeClientId(6);
  ChannelEntry* channel = JoinWith({{bob, "bob"}});
  ASSERT_NE(channel, nullptr);
  Bytes oldId = wire::EncodeIdPayload(bob.AsId()), newId = wire::EncodeIdPayload(robert.AsId());
  server.SendNotify(NotifyType::NickChange, {{1, oldId}, {2, newId}, {3, AsBytes("robert")}}, server.channelId);
  server.RelayMessage(robert, 0, "new name, same me");
  std::size_t whois = server.Commands(CommandId::Whois).size();
  Pump();
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0].nick, "robert");
  EXPECT_EQ(server.Commands(CommandId::Whois).size(), whois);  // no look-up needed
  EXPECT_EQ(channel->members.size(), 2u);
  ASSERT_FALSE(rec.notes.empty());
  EXPECT_EQ(rec.notes.back().type, static_cast<std::uint16_t>(NotifyType::NickChange));
  EXPECT_EQ(rec.notes.back().nick, "robert");
  EXPECT_EQ(rec.notes.back().text, "bob");
}

// A signed private message: flags | length | data | pad length | padding | signed payload, the signature over all
// but the signature itself, checked with the key the server holds for the sender.
TEST_F(EngineTest, SignedPrivateMessagesAreChecked) {
  Connect();
  wire::ClientId bob = MakeClientId(2);
  server.directory[Copy(bob.Raw())] = {"bob", "bob@host", "Bob B"};
  server.publicKeys[Copy(bob.Raw())] = MemberKeyPair().Public().Blob();
  for (const char* text : {"genuine", "tampered"}) {
    Bytes payload;
    ByteWriter(payload).U16(wire::MessageFlag::Signed).Len16(std::string_view(text)).Len16("pad").U16(0).U16(1);
    Bytes signature = *MemberKeyPair().Sign(Hash::ByName("sha1")->Digest(payload));
    if (std::string_view(text) == "tampered") payload[4] ^= 1;
    ByteWriter(payload).Len16(signature);
    server.Send(PacketType::PrivateMessage, server.clientId, payload, &bob.AsId());
  }
  Pump();
  ASSERT_EQ(rec.privateMessages.size(), 2u);
  EXPECT_EQ(rec.privateMessages[0].signature, SignatureStatus::Verified);
  EXPECT_EQ(rec.privateMessages[1].signature, SignatureStatus::Failed);
  EXPECT_EQ(server.Commands(CommandId::Getkey).size(), 1u);
}

TEST_F(EngineTest, PrivateMessageFromAnotherClient) {
  Connect();
  wire::ClientId bob = MakeClientId(2);
  server.directory[Copy(bob.Raw())] = {"bob", "bob@host", "Bob B"};
  Bytes payload;
  ByteWriter(payload).U16(0x0004).Len16("psst").Len16("pad");
  server.Send(PacketType::PrivateMessage, server.clientId, payload, &bob.AsId());
  server.Send(PacketType::PrivateMessage, server.clientId, Bytes{0x00, 0x00, 0x00, 0x09}, &bob.AsId());  // short
  Pump();
  ASSERT_EQ(rec.privateMessages.size(), 1u);
  EXPECT_EQ(rec.privateMessages[0].nick, "bob");
  EXPECT_EQ(rec.privateMessages[0].flags, 0x0004);
  EXPECT_EQ(rec.privateMessages[0].text, "psst");
}

// Private messages go to the recipient's client ID under the session keys; signed ones verify with our key. Nothing
// goes out before registration, to an empty ID, or when the message does not fit one packet.
TEST_F(EngineTest, PrivateMessagesGoToTheRecipientsId) {
  wire::ClientId bob = MakeClientId(2);
  EXPECT_FALSE(engine->SendPrivateMessage(bob.Raw(), 0, AsBytes("too early")));
  Connect();
  ASSERT_TRUE(engine->SendPrivateMessage(bob.Raw(), wire::MessageFlag::Action, AsBytes("psst")));
  ASSERT_TRUE(engine->SendPrivateMessage(bob.Raw(), wire::MessageFlag::Signed, AsBytes("vouched")));
  Pump();
  std::vector<wire::Packet> sent;
  for (const wire::Packet& p : server.received)
    if (p.type == PacketType::PrivateMessage) sent.push_back(p);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].src, server.clientId);
  EXPECT_EQ(sent[0].dst, bob.AsId());
  EXPECT_EQ(sent[0].flags & wire::PacketFlag::PrivateMessageKey, 0);
  auto plain = wire::DecodePrivateMessage(sent[0].data);
  ASSERT_TRUE(plain) << plain.ErrorText();
  EXPECT_EQ(plain->flags, wire::MessageFlag::Action);
  EXPECT_EQ(AsText(plain->data), "psst");
  auto vouched = wire::DecodePrivateMessage(sent[1].data);
  ASSERT_TRUE(vouched && vouched->signature);
  EXPECT_EQ(vouched->signature->publicKey, ClientKeyPair().Public().Blob());
  EXPECT_TRUE(ClientKeyPair().Public().Verify(Hash::ByName("sha1")->Digest(vouched->signature->signedData),
                                              vouched->signature->signature));

  EXPECT_FALSE(engine->SendPrivateMessage({}, 0, AsBytes("to nobody")));
  EXPECT_FALSE(engine->SendPrivateMessage(bob.Raw(), 0, Bytes(65500, 'x')));
  EXPECT_TRUE(engine->SendPrivateMessage(bob.Raw(), 0, Bytes(65000, 'x')));
}

// A NICK of the application changes our client ID: we stay on the channel under the new ID with the new name, and
// commands sent before the reply wait for it, as the server drops packets under the old ID.
TEST_F(EngineTest, ApplicationNickTakesTheNewIdOnTheChannel) {
  wire::ClientId bob = MakeClientId(2);
  ChannelEntry* channel = JoinWith({{bob, "bob"}});
  ASSERT_NE(channel, nullptr);
  rec.replies.clear();
  CommandArgument nick[] = {{1, AsBytes("Ally")}};
  const std::uint16_t ident = engine->SendCommand(static_cast<std::uint8_t>(CommandId::Nick), 0, nick);
  ASSERT_NE(ident, 0);
  CommandArgument users[] = {{2, AsBytes("chat")}};
  engine->SendCommand(static_cast<std::uint8_t>(CommandId::Users), 0, users);
  Pump();
  EXPECT_TRUE(server.Commands(CommandId::Users).empty());

  wire::ClientId renamed = MakeClientId(9);
  server.SendReply(CommandId::Nick, ident, 0, {{2, wire::EncodeIdPayload(renamed.AsId())}, {3, AsBytes("Ally@scripted")}});
  server.clientId = renamed.AsId();
  Pump();
  ASSERT_EQ(rec.replies.size(), 1u);
  EXPECT_TRUE(rec.replies[0].success);
  EXPECT_EQ(Copy(engine->LocalId()), Copy(renamed.Raw()));
  ASSERT_EQ(channel->members.size(), 2u);
  EXPECT_EQ(Copy(channel->members[0].client->id), Copy(renamed.Raw()));
  EXPECT_EQ(channel->members[0].client->nickname, "Ally");
  EXPECT_EQ(channel->members[0].mode, 3u);
  ASSERT_EQ(server.Commands(CommandId::Users).size(), 1u);
  EXPECT_EQ(server.Last(PacketType::Command)->src, renamed.AsId());
  ASSERT_TRUE(engine->SendChannelMessage(channel, 0, AsBytes("same me")));
  Pump();
  EXPECT_EQ(server.Last(PacketType::ChannelMessage)->src, renamed.AsId());

  // A refused NICK changes nothing, and lets what waited go.
  const std::uint16_t refused = engine->SendCommand(static_cast<std::uint8_t>(CommandId::Nick), 0, nick);
  engine->SendCommand(static_cast<std::uint8_t>(CommandId::Users), 0, users);
  server.SendReply(CommandId::Nick, refused, static_cast<std::uint8_t>(wire::StatusCode::NicknameInUse), {});
  Pump();
  EXPECT_FALSE(rec.replies.back().success);
  EXPECT_EQ(Copy(engine->LocalId()), Copy(renamed.Raw()));
  EXPECT_EQ(server.Commands(CommandId::Users).size(), 2u);
}

TEST_F(EngineTest, LeaveReplyEndsTheMembership) {
  ChannelEntry* channel = JoinWith({});
  ASSERT_NE(channel, nullptr);
  Bytes channelId = wire::EncodeIdPayload(server.channelId);
  CommandArgument args[] = {{1, channelId}};
  std::uint16_t ident = engine->SendCommand(24, 0, args);
  server.SendReply(CommandId::Leave, ident, 0, {{2, channelId}});
  Pump();
  EXPECT_EQ(rec.replies.back().command, 24);
  EXPECT_EQ(rec.replies.back().channel, channel);
  EXPECT_FALSE(channel->joined);
  EXPECT_FALSE(engine->SendChannelMessage(channel, 0, AsBytes("anyone?")));
}

TEST_F(EngineTest, NothingIsReportedAfterTheApplicationClosedInsideACallback) {
  wire::ClientId bob = MakeClientId(2);
  ChannelEntry* channel = JoinWith({{bob, "bob"}});
  ASSERT_NE(channel, nullptr);
  rec.onMessage = [this] { engine->Abandon(); };
  server.RelayMessage(bob, 0, "one");
  server.RelayMessage(bob, 0, "two");
  server.Send(PacketType::Disconnect, wire::Id{}, wire::EncodeDisconnect(0, "bye"));
  Pump();
  EXPECT_EQ(rec.messages.size(), 1u);
  EXPECT_TRUE(rec.disconnected.empty());
  EXPECT_TRUE(engine->Finished());
  EXPECT_FALSE(engine->SendChannelMessage(channel, 0, AsBytes("three")));
}

TEST_F(EngineTest, HeartbeatIsIgnoredAndDisconnectEndsTheConnection) {
  Connect();
  server.Send(PacketType::Heartbeat, wire::Id{}, {});
  Pump();
  EXPECT_TRUE(rec.disconnected.empty());
  server.Send(PacketType::Disconnect, wire::Id{}, wire::EncodeDisconnect(54, "idle too long"));
  Pump();
  ASSERT_EQ(rec.disconnected.size(), 1u);
  EXPECT_EQ(Says().find("were not sent"), std::string::npos) << "nothing was waiting";
  EXPECT_EQ(rec.disconnected[0].first, 54);
  EXPECT_EQ(rec.disconnected[0].second, "idle too long");
  EXPECT_TRUE(engine->Finished());
  EXPECT_EQ(engine->SendCommand(14, 0, {}), 0);
}

// When the connection ends, what never left comes back whole and in order (an entity in fragments once, however
// many of its fragments left), and what left without the server's side acknowledging it is counted.
TEST_F(EngineTest, AnEndedConnectionHandsBackWhatNeverLeftAndCountsWhatWasNotAcknowledged) {
  ChannelEntry* channel = JoinWith({{MakeClientId(2), "bob"}});
  ASSERT_NE(channel, nullptr);
  ASSERT_TRUE(engine->SendChannelEntity(channel, 0x0080, Copy(AsBytes("acknowledged"))));
  Pump();
  engine->Acknowledged(engine->Written());
  ASSERT_TRUE(engine->SendChannelEntity(channel, 0x0080, Copy(AsBytes("written"))));
  Pump();
  const Bytes large(1024 * 1024, 'L');
  ASSERT_TRUE(engine->SendChannelEntity(channel, 0x0080, large));
  ASSERT_TRUE(engine->SendChannelEntity(channel, 0x0080, Copy(AsBytes("behind"))));
  engine->Consumed(engine->Output().size() / 2, now);  // some of its fragments left
  engine->TransportClosed("connection reset");
  ASSERT_EQ(rec.disconnected.size(), 1u);

  Undelivered undelivered = engine->TakeUndelivered();
  ASSERT_EQ(undelivered.unsent.size(), 2u);
  EXPECT_EQ(undelivered.unsent[0].message, large);
  EXPECT_EQ(undelivered.unsent[0].channel, channel);
  EXPECT_EQ(AsText(undelivered.unsent[1].message), "behind");
  EXPECT_EQ(undelivered.possiblyLost, 1u) << "\"written\" alone: the fragments that left come back with their entity";
  EXPECT_TRUE(engine->TakeUndelivered().unsent.empty());
}

// Either side may re-key; afterwards both directions still work. The client starts one every hour.
TEST_F(EngineTest, RekeyStartedByEitherSideKeepsTheSession) {
  Connect();
  for (bool serverStarts : {true, false}) {
    SCOPED_TRACE(serverStarts ? "server starts" : "client starts");
    int before = server.rekeysDone;
    std::size_t rekeys = 0;
    if (serverStarts) {
      server.StartRekey();
      Pump();
    } else {
      AdvanceTo(now + seconds(3600));
      for (const auto& p : server.received) rekeys += p.type == PacketType::Rekey;
      EXPECT_EQ(rekeys, 1u);
    }
    EXPECT_EQ(server.rekeysDone, before + 1) << Says();
    server.SendNotify(NotifyType::None, {{1, AsBytes("after the re-key")}}, wire::Id{});
    Bytes ownId = wire::EncodeIdPayload(server.clientId);
    CommandArgument args[] = {{5, ownId}};
    engine->SendCommand(3, 0, args);
    Pump();
    EXPECT_EQ(rec.notes.back().text, "after the re-key");
    EXPECT_TRUE(server.failure.empty()) << server.failure;
    EXPECT_TRUE(rec.disconnected.empty()) << Says();
    EXPECT_EQ(server.Commands(CommandId::Identify).size(), serverStarts ? 2u : 3u);
  }
}

// A server that reads our output slowly, bytesPerTick each 100 ms of the engine's clock, and answers what it has
// read at once; for at most limit, or until neither side has anything more to say.
class SlowServerTest : public EngineTest {
 protected:
  void DrainSlowly(std::size_t bytesPerTick, std::chrono::seconds limit) {
    DrainSlowlyUntil(bytesPerTick, limit, [] { return false; });
  }
  // The server reads bytesPerTick every 100 ms, until done() or limit has passed or nothing moves any more.
  void DrainSlowlyUntil(std::size_t bytesPerTick, std::chrono::seconds limit, const std::function<bool()>& done) {
    for (const TimePoint end = now + limit; now < end && !engine->Finished() && !done();) {
      now += std::chrono::milliseconds(100);
      if (engine->NextTimer() <= now) engine->OnTimer(now);
      const ByteView out = engine->Output();
      const Bytes read(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(out.size(), bytesPerTick)));
      engine->Consumed(read.size(), now);
      server.Receive(read);
      const Bytes answer = server.TakeOutput();
      if (!answer.empty()) engine->Receive(answer, now);
      if (read.empty() && answer.empty()) return;
    }
  }

  // 10 000 data messages of 1 000 bytes, queued at once as a burst of chunks is.
  void QueueBacklog(ChannelEntry* channel, int messages = 10000) {
    const std::string chunk(1000, 'c');
    for (int i = 0; i < messages; ++i)
      ASSERT_TRUE(engine->SendChannelEntity(channel, wire::MessageFlag::Data, Copy(AsBytes(chunk))));
  }

  // The liveness probe, whose PING would wait behind the backlog as well, is not what these tests are about.
  void SetUp() override {
    tuning.probeAfterSilence = seconds(3600);
    EngineTest::SetUp();
  }
};

// The server has its time to answer a re-key from when our re-key packet went out, not from when it was queued
// behind 10 MB of channel messages that the server reads in about 50 s. Started by either side, with and without
// PFS: when the server starts one with PFS, our answer waits behind the backlog too.
class RekeyBehindBacklogTest : public SlowServerTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(RekeyBehindBacklogTest, CompletesAndEveryMessageArrives) {
  const auto [serverStarts, pfs] = GetParam();
  server.pfs = pfs;
  if (!serverStarts) tuning.rekeyInterval = seconds(5);
  Restart();
  ChannelEntry* channel = JoinWith({{MakeClientId(2), "bob"}});
  ASSERT_NE(channel, nullptr);
  QueueBacklog(channel);
  ASSERT_GT(engine->QueuedBytes(), 10'000'000u);
  if (serverStarts) {
    server.StartRekey();
    engine->Receive(server.TakeOutput(), now);
  }
  ASSERT_TRUE(engine->SendChannelEntity(channel, wire::MessageFlag::Data, Copy(AsBytes("after the backlog"))));
  DrainSlowly(20'000, seconds(120));

  EXPECT_TRUE(rec.disconnected.empty()) << Says();
  EXPECT_TRUE(server.failure.empty()) << server.failure;
  EXPECT_GE(server.rekeysDone, 1);
  EXPECT_EQ(server.KeyExchange().flags & ske::flags::kPfs, pfs ? ske::flags::kPfs : 0);
  std::size_t messages = 0;
  for (const wire::Packet& packet : server.received) messages += packet.type == PacketType::ChannelMessage;
  EXPECT_EQ(messages, 10001u);
  auto last = server.OpenMessage(*server.Last(PacketType::ChannelMessage));
  ASSERT_TRUE(last) << last.ErrorText();
  EXPECT_EQ(AsText(last->data), "after the backlog");
}

INSTANTIATE_TEST_SUITE_P(StartedByEitherSideWithAndWithoutPfs, RekeyBehindBacklogTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param) ? "ServerStarts" : "ClientStarts") +
                                  (std::get<1>(param.param) ? "WithPfs" : "WithoutPfs");
                         });

// No time runs out while our re-key packet waits in the output, here behind what fills the output's window for
// 40 s; once it has gone out, a server that does not answer within the time ends the session, with a line that
// says so.
TEST_F(SlowServerTest, AnUnansweredRekeyTimesOutOnlyAfterItsPacketWentOut) {
  tuning.rekeyInterval = seconds(5);
  Restart();
  ChannelEntry* channel = JoinWith({{MakeClientId(2), "bob"}});
  ASSERT_NE(channel, nullptr);
  QueueBacklog(channel, 400);
  server.answerRekey = false;
  const TimePoint queued = now + seconds(5);
  DrainSlowlyUntil(300, seconds(120), [&] { return server.silent; });
  ASSERT_TRUE(server.silent) << "the re-key went out";
  ASSERT_GT(now - queued, seconds(35)) << "it waited in the output longer than the time to answer";
  EXPECT_TRUE(rec.disconnected.empty()) << Says();

  const TimePoint written = now;
  DrainSlowlyUntil(300, KeyExchangeStep::kRekeyTimeout - seconds(1), [] { return false; });
  EXPECT_TRUE(rec.disconnected.empty()) << Says();
  DrainSlowlyUntil(300, seconds(2), [&] { return !rec.disconnected.empty(); });
  ASSERT_EQ(rec.disconnected.size(), 1u);
  EXPECT_LE(now - written, KeyExchangeStep::kRekeyTimeout + std::chrono::milliseconds(100));
  EXPECT_NE(rec.disconnected[0].second.find("re-key timed out"), std::string::npos) << rec.disconnected[0].second;
}

TEST_F(EngineTest, SilentServerTimesOut) {
  engine->Start(now);
  server.Receive(engine->Output());  // swallowed: the server never answers
  engine->Consumed(engine->Output().size(), now);
  EXPECT_LE(engine->NextTimer(), now + seconds(30));
  AdvanceTo(engine->NextTimer());
  EXPECT_EQ(rec.connected, std::vector<ConnectionStatus>{ConnectionStatus::ErrorTimeout});
  EXPECT_TRUE(engine->Finished());
}

// A server that stops answering while the connection stays open: after the silence a PING names the server;
// an answer keeps the session, silence ends it with a message that says why.
TEST_F(EngineTest, ASilentServerIsProbedAndGivenUpWhenThePingGoesUnanswered) {
  server.answerPing = true;
  Connect();
  AdvanceTo(now + tuning.probeAfterSilence - seconds(1));
  EXPECT_TRUE(server.Commands(CommandId::Ping).empty());
  AdvanceTo(now + seconds(1));
  const auto ping = server.Commands(CommandId::Ping);
  ASSERT_EQ(ping.size(), 1u);
  EXPECT_EQ(Copy(*ping[0].arguments.Get(1)), wire::EncodeIdPayload(server.serverId));
  AdvanceTo(now + tuning.probeAnswerWait);
  EXPECT_TRUE(rec.disconnected.empty());

  server.silent = true;
  AdvanceTo(now + tuning.probeAfterSilence);
  EXPECT_TRUE(rec.disconnected.empty());
  AdvanceTo(now + tuning.probeAnswerWait);
  ASSERT_EQ(rec.disconnected.size(), 1u);
  EXPECT_NE(rec.disconnected[0].second.find("did not answer PING"), std::string::npos) << rec.disconnected[0].second;
  EXPECT_TRUE(engine->Finished());
}

TEST_F(EngineTest, NoNewIdAfterRetriesFails) {
  server.answerNewClient = false;
  engine->Start(now);
  Pump();
  for (int i = 0; i < 10 && rec.connected.empty(); ++i) AdvanceTo(engine->NextTimer());
  std::size_t newClients = 0;
  for (const auto& p : server.received) newClients += p.type == PacketType::NewClient;
  EXPECT_EQ(newClients, 5u);  // the first and four retries
  ASSERT_EQ(rec.connected.size(), 1u);
  EXPECT_NE(rec.connected[0], ConnectionStatus::Success);
}

TEST_F(EngineTest, AuthRequestUnansweredGoesOnAfterTwoSeconds) {
  server.answerAuthRequest = false;
  engine->Start(now);
  Pump();
  EXPECT_TRUE(rec.connected.empty());
  AdvanceTo(now + seconds(2));
  EXPECT_EQ(rec.connected, std::vector<ConnectionStatus>{ConnectionStatus::Success});
  EXPECT_EQ(rec.requestedMethods, std::vector<AuthMethod>{AuthMethod::None});
}

struct HandshakeFailure {
  const char* name;
  void (*arrange)(Recorder& rec, ScriptedServer& server);
  ConnectionStatus status;
};

class HandshakeFailureTest : public EngineTest, public ::testing::WithParamInterface<HandshakeFailure> {};

TEST_P(HandshakeFailureTest, ReachesTheApplication) {
  GetParam().arrange(rec, server);
  engine->Start(now);
  Pump();
  EXPECT_EQ(rec.connected, std::vector<ConnectionStatus>{GetParam().status});
  EXPECT_EQ(rec.failures.size(), 1u);
  EXPECT_TRUE(engine->Finished());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandshakeFailureTest,
    ::testing::Values(
        HandshakeFailure{"ServerKeyRefused", [](Recorder& r, ScriptedServer&) { r.acceptKey = false; },
                         ConnectionStatus::ErrorKeyExchange},
        HandshakeFailure{"NoCommonCipher", [](Recorder&, ScriptedServer& s) { s.supported.ciphers = "aes-128-cbc"; },
                         ConnectionStatus::ErrorKeyExchange},
        HandshakeFailure{"AuthenticationRefused", [](Recorder&, ScriptedServer& s) { s.acceptAuth = false; },
                         ConnectionStatus::ErrorAuth}),
    [](const ::testing::TestParamInfo<HandshakeFailure>& p) { return std::string(p.param.name); });

// The application hears the method the server asked for, and its answer decides the authentication: none, a
// passphrase it gives or is asked for, or a signature with the client's key over the exchange.
TEST_F(EngineTest, ConnectionAuthenticationFollowsTheApplication) {
  struct Case {
    AuthMethod method;
    std::string data;
    std::string asked;
    Bytes expected;  // the authentication data sent; empty for the public key, checked by its signature
  } cases[] = {
      {AuthMethod::None, "", "", {}},
      {AuthMethod::Passphrase, "secret", "", Copy(AsBytes("secret"))},
      {AuthMethod::Passphrase, "", "asked for", Copy(AsBytes("asked for"))},
      {AuthMethod::PublicKey, "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method));
    rec = Recorder{};
    rec.authMethod = c.method;
    rec.authData = c.data;
    rec.passphrase = c.asked;
    Restart();
    ScriptedServer local;
    local.authMethod = static_cast<std::uint16_t>(c.method);
    engine->Start(now);
    Pump(local);
    ASSERT_EQ(rec.connected, std::vector<ConnectionStatus>{ConnectionStatus::Success});
    EXPECT_EQ(rec.requestedMethods, std::vector<AuthMethod>{c.method});
    EXPECT_EQ(rec.passphraseQuestions, c.asked.empty() ? 0 : 1);
    const wire::Packet* auth = local.Last(PacketType::ConnectionAuth);
    ASSERT_NE(auth, nullptr);
    Bytes data(auth->data.begin() + 4, auth->data.end());
    if (c.method == AuthMethod::PublicKey)
      EXPECT_TRUE(ClientKeyPair().Public().Verify(ske::PublicKeyAuthHash(local.KeyExchange()), data));
    else
      EXPECT_EQ(data, c.expected);
  }
}

TEST_F(EngineTest, VerificationAnsweredAfterTheCallbackReturned) {
  rec.answerVerifyLater = true;
  engine->Start(now);
  Pump();
  EXPECT_TRUE(rec.connected.empty());
  ASSERT_NE(rec.laterCompletion, nullptr);
  rec.laterCompletion(true, rec.laterContext);
  Pump();
  EXPECT_EQ(rec.connected, std::vector<ConnectionStatus>{ConnectionStatus::Success});
}

// The authentication method and the passphrase answered after their callbacks returned: the bring-up waits for
// each answer and goes on with it.
TEST_F(EngineTest, AuthenticationAnsweredAfterTheCallbacksReturned) {
  rec.answerQuestionsLater = true;
  rec.authMethod = AuthMethod::Passphrase;
  rec.passphrase = "given later";
  ScriptedServer local;
  local.authMethod = static_cast<std::uint16_t>(AuthMethod::Passphrase);
  engine->Start(now);
  Pump(local);
  for (const char* question : {"method", "passphrase"}) {
    SCOPED_TRACE(question);
    EXPECT_TRUE(rec.connected.empty());
    EXPECT_EQ(local.Last(PacketType::ConnectionAuth), nullptr);
    ASSERT_TRUE(rec.pendingAnswer);
    std::exchange(rec.pendingAnswer, nullptr)();
    Pump(local);
  }
  EXPECT_EQ(rec.connected, std::vector<ConnectionStatus>{ConnectionStatus::Success});
  EXPECT_EQ(rec.passphraseQuestions, 1);
  const wire::Packet* auth = local.Last(PacketType::ConnectionAuth);
  ASSERT_NE(auth, nullptr);
  EXPECT_EQ(Bytes(auth->data.begin() + 4, auth->data.end()), Copy(AsBytes("given later")));
}

// A server packet damaged on the way, at the offset given (counted from the end when negative): whatever byte
// it is, the MAC check refuses the packet and the connection ends once, cleanly.
class DamagedPacketTest : public EngineTest, public ::testing::WithParamInterface<int> {};

TEST_P(DamagedPacketTest, EndsTheConnectionCleanly) {
  Connect();
  std::size_t notes = rec.notes.size();
  server.SendNotify(NotifyType::None, {{1, AsBytes("tampered")}}, wire::Id{});
  Bytes bytes = server.TakeOutput();
  int at = GetParam();
  bytes[at >= 0 ? static_cast<std::size_t>(at) : bytes.size() - static_cast<std::size_t>(-at)] ^= 0x01;
  engine->Receive(bytes, now);
  EXPECT_EQ(rec.notes.size(), notes);
  EXPECT_EQ(rec.disconnected.size(), 1u);
  EXPECT_TRUE(engine->Finished());
  EXPECT_EQ(engine->NextTimer(), TimePoint::max());
}

// Header byte, ID byte, data byte, MAC byte.
INSTANTIATE_TEST_SUITE_P(Offsets, DamagedPacketTest, ::testing::Values(3, 12, -14, -1));

// Before any keys exist the server's bytes are read in the clear: headers that cannot be a packet end the
// attempt with an error status.
Bytes WithPadding(Bytes header, std::size_t pad, Bytes data) {
  header.resize(header.size() + pad);
  header.insert(header.end(), data.begin(), data.end());
  return header;
}

Bytes WithPadding(Bytes header, std::size_t pad, std::size_t dataLength) {
  return WithPadding(std::move(header), pad, Bytes(dataLength, 0));
}

class BadFirstPacketTest : public EngineTest, public ::testing::WithParamInterface<Bytes> {};

TEST_P(BadFirstPacketTest, FailsTheConnectionAttempt) {
  engine->Start(now);
  engine->Consumed(engine->Output().size(), now);
  engine->Receive(GetParam(), now);
  ASSERT_EQ(rec.connected.size(), 1u);
  EXPECT_NE(rec.connected[0], ConnectionStatus::Success);
  EXPECT_TRUE(engine->Finished());
}

INSTANTIATE_TEST_SUITE_P(
    Headers, BadFirstPacketTest,
    ::testing::Values(Bytes(32, 0x00),  // length 0
                      // ID length 200
                      WithPadding({0x00, 0x20, 0x00, 0x0D, 0x08, 0x00, 0xC8, 0x00, 0x01, 0x00}, 8, 22),
                      WithPadding({0x00, 0x10, 0x00, 0x0D, 0x08, 0x00, 0x00, 0x00, 0x07, 0x00}, 8, 6),   // ID type 7
                      WithPadding({0x00, 0x0E, 0x00, 0x03, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00}, 18,
                                  {0x00, 0x00, 0x00, 0x09})));  // a FAILURE: the key exchange ends

TEST_F(EngineTest, MalformedPayloadsAreDroppedAndTheSessionGoesOn) {
  Connect();
  std::size_t notes = rec.notes.size();
  const Bytes cases[] = {{}, {0x00}, {0x00, 0x00, 0x00, 0x09, 0x01}, Bytes(300, 0xFF)};
  for (const Bytes& data : cases) {
    server.Send(PacketType::Notify, wire::Id{}, data);
    server.Send(PacketType::CommandReply, wire::Id{}, data);
    server.Send(PacketType::ChannelKey, server.channelId, data);
    server.Send(PacketType::ChannelMessage, server.channelId, data, &server.clientId);
    server.Send(static_cast<PacketType>(200), wire::Id{}, data);
  }
  // A reply nobody asked for is dropped too.
  server.SendReply(CommandId::Join, 777, 0, {});
  server.SendNotify(NotifyType::None, {{1, AsBytes("still here")}}, wire::Id{});
  Pump();
  EXPECT_TRUE(rec.disconnected.empty()) << Says();
  ASSERT_EQ(rec.notes.size(), notes + 1);
  EXPECT_EQ(rec.notes.back().text, "still here");
  EXPECT_TRUE(rec.replies.empty());
}

// A command the server never answers is reported as timed out after 40 s; QUIT expects no answer at all.
TEST_F(EngineTest, UnansweredCommandTimesOut) {
  Connect();
  CommandArgument none[] = {{1, AsBytes("x")}};
  engine->SendCommand(12, 0, none);  // PING: the scripted server ignores it
  engine->SendCommand(8, 0, none);   // QUIT
  Pump();
  AdvanceTo(now + seconds(41));
  ASSERT_EQ(rec.replies.size(), 1u);
  EXPECT_EQ(rec.replies[0].command, 12);
  EXPECT_FALSE(rec.replies[0].success);
  EXPECT_EQ(rec.replies[0].status, 54);
}

TEST_F(EngineTest, FailedJoinIsReportedWithItsStatus) {
  Connect();
  Bytes ownId = wire::EncodeIdPayload(server.clientId);
  CommandArgument args[] = {{1, AsBytes("chat")}, {2, ownId}};
  std::uint16_t ident = engine->SendCommand(14, 0, args);
  server.SendReply(CommandId::Join, ident, 33, {});
  engine->Receive(server.TakeOutput(), now);
  ASSERT_EQ(rec.replies.size(), 1u);
  EXPECT_FALSE(rec.replies[0].success);
  EXPECT_EQ(rec.replies[0].status, 33);
  EXPECT_EQ(rec.replies[0].channel, nullptr);
}

}  // namespace
}  // namespace silc::client::testing
