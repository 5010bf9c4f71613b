// SPDX-License-Identifier: Apache-2.0
// Two transfer objects in this process on one channel of the local SILC server, started by the test on a free
// loopback port and stopped by its PID.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "DataTransfer_SILC/ChunkMessage.h"
#include "DataTransfer_SILC/ChunkText.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "DataTransfer_SILC/tests/FakeHost.h"
#include "silc/client/Client.h"
#include "silc/wire/Command.h"
#include "silc/wire/Ids.h"
#include "silc/wire/Partial.h"
#include "server/tests/ServerProcess.h"
#include "xml/XmlNesting.h"
#include "xml/XmlNode.h"
#include "xml/XmlText.h"
#include "xml/tests/ForeignNode.h"

namespace Kestrova {
namespace {

constexpr KUID kKind = KUID::FromText("{6B535300-0000-4000-8000-0000000000AA}");

class Texts final : public KIChunkReceiver {
 public:
  KIObjectBase* QueryInterface(const KUID&) override { return nullptr; }
  void ListInterfaces(KIKUIDList1*) override {}
  const char* GetName() override { return "texts"; }
  bool ReceiveChunk(KIXMLNode1* chunk) override {
    received.push_back(WriteXml(*EngineNode(chunk)));
    return true;
  }
  std::vector<std::string> received;
};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Running()) << server.Log();
    base = std::filesystem::temp_directory_path() / ("kss-session-" + std::to_string(getpid()));
    for (auto* each : {&a, &b}) {
      each->server = "127.0.0.1:" + std::to_string(server.Port());
      each->channelName = "session-test";
    }
    b.Subscribe(&texts, kKind);
  }
  void TearDown() override {
    a.Stop();
    b.Stop();
    c.Stop();
    std::filesystem::remove_all(base);
  }

  // Brings one object up with a key directory of its own.
  void BringUp(SilcDataTransfer& transfer, const std::string& name) {
    std::filesystem::create_directories(base + "/" + name);
    fakehost::OfferKeyDirectory((base + "/" + name).c_str());
    ASSERT_EQ(transfer.RunStep(), 1.0f);
  }

  // Drives the objects until `done` holds, for at most 20 s of bounded rounds.
  template <class Done>
  bool DriveUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) DriveRounds(1);
    return done();
  }

  void DriveRounds(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      for (SilcDataTransfer* each : driven) each->RunStep();
      usleep(1000);
    }
  }

  static XmlOwned<TiXmlElement> MakeChunk(const std::string& n, std::size_t filler = 0) {
    auto chunk = MakeXml<TiXmlElement>("chunk");
    chunk->SetAttribute("id", ToText(kKind).c_str());
    chunk->SetAttribute("n", n.c_str());
    if (filler > 0) chunk->InsertEndChild(TiXmlText(std::string(filler, 'f').c_str()));
    return chunk;
  }

  void SendChunk(SilcDataTransfer& from, const std::string& n) { from.Send(NodeFace(MakeChunk(n).get())); }

  // A chunk whose message is `size` bytes long when `from` sends it; its text as a receiver writes it.
  std::string SendChunkOfMessageSize(SilcDataTransfer& from, const std::string& n, std::size_t size) {
    const auto probe = MakeChunk(n, 1);
    const std::string probeText = OutgoingChunkText(NodeFace(probe.get()), PlaceholderMaps(from.ownClientId)).value();
    const std::size_t others = EncodeChunkMessage(probeText).size() - 1;
    const auto chunk = MakeChunk(n, size - others);
    from.Send(NodeFace(chunk.get()));
    return WriteXml(*chunk);
  }

  void BringUpBoth() {
    BringUp(a, "a");
    BringUp(b, "b");
    ASSERT_TRUE(DriveUntil([&] { return a.GetProgress() == 1.0f && b.GetProgress() == 1.0f; }));
    DriveRounds(100);  // b may have joined after a: let a learn of it before sending
  }

  std::string Expected(const std::string& n) const { return "<chunk id=\"" + ToText(kKind) + "\" n=\"" + n + "\" />"; }

  silc::server::testing::ServerProcess server;
  std::string base;
  SilcDataTransfer a, b, c;
  std::vector<SilcDataTransfer*> driven{&a, &b};  // c only where a test brings it up
  Texts texts;
};

TEST_F(SessionTest, ChunksSentBeforeTheJoinAreLostAndLaterOnesArrive) {
  SendChunk(a, "before bring-up");
  BringUp(a, "a");
  BringUp(b, "b");
  SendChunk(a, "before join");
  ASSERT_TRUE(DriveUntil([&] { return a.GetProgress() == 1.0f && b.GetProgress() == 1.0f; }));
  DriveRounds(100);  // b may have joined after a: let a learn of it before sending
  SendChunk(a, "joined");
  ASSERT_TRUE(DriveUntil([&] { return !texts.received.empty(); }));
  EXPECT_EQ(texts.received, std::vector<std::string>{Expected("joined")});
}

// Sends the document of every chunk it is given on through `transfer`.
class DocumentResender final : public KIChunkReceiver {
 public:
  explicit DocumentResender(SilcDataTransfer& transfer) : transfer_(transfer) {}
  KIObjectBase* QueryInterface(const KUID&) override { return nullptr; }
  void ListInterfaces(KIKUIDList1*) override {}
  const char* GetName() override { return "resender"; }
  bool ReceiveChunk(KIXMLNode1* chunk) override {
    transfer_.Send(chunk->Parent());
    return true;
  }

 private:
  SilcDataTransfer& transfer_;
};

// What one instance sends another receives, bytes that are not UTF-8 too; a receiver may send the document of
// the chunk it was given, and its text arrives.
TEST_F(SessionTest, ALatinChunkArrivesAndItsDocumentSentOnArrivesBack) {
  Texts atA;
  a.Subscribe(&atA, kKind);
  DocumentResender resender(b);
  b.Subscribe(&resender, kKind);
  ASSERT_NO_FATAL_FAILURE(BringUpBoth());
  SendChunk(a, "M\xFCller");
  ASSERT_TRUE(DriveUntil([&] { return !atA.received.empty(); }));
  EXPECT_EQ(texts.received, std::vector<std::string>{Expected("M\xFCller")});
  EXPECT_EQ(atA.received, std::vector<std::string>{Expected("M\xFCller")});
}

// b trusts a's key only: a's signed chunks arrive, a's unsigned ones and the one c signs with its own key do not.
// a trusts c's key, so that the test knows c's chunk has been relayed to b before a sends.
TEST_F(SessionTest, WithTrustedKeysOnlyChunksSignedByATrustedKeyArrive) {
  c.server = a.server;
  c.channelName = a.channelName;
  a.sign = c.sign = "yes";
  Texts atA;
  a.Subscribe(&atA, kKind);
  const auto trust = [&](SilcDataTransfer& transfer, const std::string& signer) {
    const std::string directory = base + "/trusted-by-" + signer;
    std::filesystem::create_directories(directory);
    std::filesystem::copy_file(base + "/" + signer + "/KSS-SILC-Keys.pub", directory + "/key");
    transfer.trustedKeysDirectory = directory;
  };
  BringUp(c, "c");
  trust(a, "c");
  BringUp(a, "a");
  trust(b, "a");
  BringUp(b, "b");
  driven.push_back(&c);
  ASSERT_TRUE(DriveUntil([&] { return a.GetProgress() == 1.0f && b.GetProgress() == 1.0f && c.GetProgress() == 1.0f; }));
  DriveRounds(100);  // let the first joiners learn of the later ones before sending
  SendChunk(c, "signed by c");
  ASSERT_TRUE(DriveUntil([&] { return !atA.received.empty(); }));
  SendChunk(a, "signed by a");
  a.sign = "";
  SendChunk(a, "unsigned");
  a.sign = "yes";
  SendChunk(a, "last");
  ASSERT_TRUE(DriveUntil([&] { return texts.received.size() >= 2; }));
  EXPECT_EQ(texts.received, (std::vector<std::string>{Expected("signed by a"), Expected("last")}));
  EXPECT_EQ(atA.received, std::vector<std::string>{Expected("signed by c")});
}

// A chunk element with `elements` elements nested in one another, itself included.
XmlOwned<TiXmlElement> NestedChunk(std::size_t elements) {
  auto chunk = MakeXml<TiXmlElement>("chunk");
  chunk->SetAttribute("id", ToText(kKind).c_str());
  TiXmlElement* inner = chunk.get();
  for (std::size_t i = 1; i < elements; ++i) inner = inner->LinkEndChild(new TiXmlElement("n"))->ToElement();
  return chunk;
}

TEST_F(SessionTest, AChunkNestedDeeperThanReceiversReadIsNotSentAndTheSenderIsTold) {
  ASSERT_NO_FATAL_FAILURE(BringUpBoth());
  const auto deepest = NestedChunk(kMaxXmlNesting), deeper = NestedChunk(kMaxXmlNesting + 1);
  ::testing::internal::CaptureStderr();
  a.Send(NodeFace(deeper.get()));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "MyBot: Chunk not sent: it nests elements deeper than the " + std::to_string(kMaxXmlNesting) +
                " levels a receiver reads\n");
  a.Send(NodeFace(deepest.get()));
  ASSERT_TRUE(DriveUntil([&] { return !texts.received.empty(); }));
  DriveRounds(50);
  EXPECT_EQ(texts.received, std::vector<std::string>{WriteXml(*deepest)});
}

// A host that builds its chunk with its own implementation of the node interface is told so, and what it sends
// with the library's nodes next still goes out.
TEST_F(SessionTest, AHostsOwnNodeIsNotSentAndTheSenderIsTold) {
  ASSERT_NO_FATAL_FAILURE(BringUpBoth());
  testing::ForeignNode foreign;
  ::testing::internal::CaptureStderr();
  a.Send(&foreign);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "MyBot: Chunk not sent: the node is not one of this library's XML nodes\n");
  EXPECT_EQ(foreign.calls, 0);
  SendChunk(a, "next");
  ASSERT_TRUE(DriveUntil([&] { return !texts.received.empty(); }));
  DriveRounds(50);
  EXPECT_EQ(texts.received, std::vector<std::string>{Expected("next")});
}

TEST_F(SessionTest, AfterStopNothingIsDeliveredAndNoPassIsMade) {
  BringUp(a, "a");
  BringUp(b, "b");
  ASSERT_TRUE(DriveUntil([&] { return a.GetProgress() == 1.0f && b.GetProgress() == 1.0f; }));
  b.Stop();
  EXPECT_EQ(b.client, nullptr);
  EXPECT_TRUE(b.subscribers.empty());
  b.Subscribe(&texts, kKind);
  SendChunk(a, "after stop");
  for (int i = 0; i < 200; ++i) {
    a.RunStep();
    EXPECT_EQ(b.RunStep(), 1.0f);
    usleep(500);
  }
  EXPECT_TRUE(texts.received.empty());
  EXPECT_EQ(b.GetProgress(), 1.0f);
  EXPECT_TRUE(b.IsRunning(0));
}

// Messages of one byte below, at and above what one channel message carries, and one far larger, arrive whole and
// in the order sent: the ones that fit wait behind the fragments of those sent before them.
TEST_F(SessionTest, ChunksOfAnySizeArriveWholeInTheOrderSent) {
  ASSERT_NO_FATAL_FAILURE(BringUpBoth());
  const std::size_t max = a.client->MaxChannelMessage(a.connection, a.joinedChannel);
  ASSERT_GT(max, 60000u);
  std::vector<std::string> sent;
  for (const std::size_t size : {max - 1, max, max + 1, std::size_t{1} << 20, max, max - 1}) {
    sent.push_back(SendChunkOfMessageSize(a, std::to_string(sent.size()), size));
  }
  ASSERT_TRUE(DriveUntil([&] { return texts.received.size() >= sent.size(); }));
  ASSERT_EQ(texts.received.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(texts.received[i] == sent[i]) << "chunk " << i;
  EXPECT_EQ(b.session->Partials().Assemblies(), 0u);
  EXPECT_EQ(a.client->QueuedBytes(a.connection), 0u);
}

// Signed chunks, one that fits a message and one far larger that leaves in fragments signed one by one, arrive at a
// receiver without trusted keys and at one that takes only chunks signed by a trusted key.
TEST_F(SessionTest, SignedChunksWholeAndInFragmentsArriveWithAndWithoutTrustedKeys) {
  a.sign = "yes";
  BringUp(a, "a");
  const std::string trusted = base + "/trusted-by-c";
  std::filesystem::create_directories(trusted);
  std::filesystem::copy_file(base + "/a/KSS-SILC-Keys.pub", trusted + "/key");
  c.server = a.server;
  c.channelName = a.channelName;
  c.trustedKeysDirectory = trusted;
  Texts atC;
  c.Subscribe(&atC, kKind);
  BringUp(b, "b");
  BringUp(c, "c");
  driven.push_back(&c);
  ASSERT_TRUE(DriveUntil([&] { return a.GetProgress() == 1.0f && b.GetProgress() == 1.0f && c.GetProgress() == 1.0f; }));
  DriveRounds(100);
  const std::size_t max = a.client->MaxChannelMessage(a.connection, a.joinedChannel);
  SendChunk(a, "whole");
  const std::string large = SendChunkOfMessageSize(a, "signed", 3 * max);
  ASSERT_TRUE(DriveUntil([&] { return texts.received.size() >= 2 && atC.received.size() >= 2; }));
  for (const auto* received : {&texts.received, &atC.received}) {
    ASSERT_EQ(received->size(), 2u);
    EXPECT_EQ(received->front(), Expected("whole"));
    EXPECT_TRUE(received->back() == large);
  }
}

// Stop right after Send of a chunk far larger than one message: what Send accepted still goes out, all of its
// fragments with it, and the chunk arrives whole.
TEST_F(SessionTest, AChunkInFragmentsSentJustBeforeStopArrivesWhole) {
  ASSERT_NO_FATAL_FAILURE(BringUpBoth());
  const std::string sent = SendChunkOfMessageSize(a, "last words", std::size_t{4} << 20);
  a.Stop();
  float result = 0.0f;
  ASSERT_TRUE(DriveUntil([&] {
    if (result == 0.0f) result = a.RunStep();
    return result != 0.0f && !texts.received.empty();
  }));
  EXPECT_EQ(result, 1.0f);
  EXPECT_TRUE(texts.received.front() == sent);
}

// The first fragment of a chunk that never comes whole: the sender's sign-off ends its assembly at once.
TEST_F(SessionTest, ASenderThatStopsMidChunkLeavesNoAssemblyBehind) {
  ASSERT_NO_FATAL_FAILURE(BringUpBoth());
  const silc::Bytes first = silc::wire::EncodePartialFragment({"cut", 1, {}}, EncodeChunkMessage("<chunk id="));
  ASSERT_TRUE(a.client->SendChannelMessage(a.connection, a.joinedChannel, SilcDataTransfer::kDataFlag, first));
  ASSERT_TRUE(DriveUntil([&] { return b.session->Partials().Assemblies() == 1; }));
  a.Stop();
  ASSERT_TRUE(DriveUntil([&] { return b.session->Partials().Assemblies() == 0; })) << "the sign-off ends the assembly";
  EXPECT_EQ(b.session->Partials().HeldBytes(), 0u);
}

// A burst far larger than the socket takes at once, then Stop at once, as a host that ends after sending does:
// RunStep reports 0.0 while the chunks still go out and then 1.0; each arrives once, in order.
TEST_F(SessionTest, ChunksSentJustBeforeStopAllArriveAndRunStepSaysWhenTheyWentOut) {
  ASSERT_NO_FATAL_FAILURE(BringUpBoth());
  constexpr int kChunks = 20000;
  for (int i = 0; i < kChunks; ++i) SendChunk(a, std::to_string(i));
  a.Stop();
  std::vector<float> results;
  ASSERT_TRUE(DriveUntil([&] {
    if (results.empty() || results.back() == 0.0f) results.push_back(a.RunStep());
    return results.back() != 0.0f && texts.received.size() >= kChunks;
  })) << texts.received.size() << " arrived";
  EXPECT_EQ(results.back(), 1.0f);
  ASSERT_EQ(texts.received.size(), static_cast<std::size_t>(kChunks));
  for (int i = 0; i < kChunks; ++i) ASSERT_EQ(texts.received[i], Expected(std::to_string(i)));
  EXPECT_EQ(a.RunStep(), 1.0f);
  EXPECT_TRUE(a.IsRunning(0));
  EXPECT_EQ(a.GetProgress(), 1.0f);
}

// A member that does not run for 3 s while a new member joins and floods the channel gets every chunk once it
// runs again: nothing that waits for the newcomer's nickname is dropped, also when the newcomer stops and leaves
// before it could be asked for.
class BusyReceiverTest : public SessionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BusyReceiverTest, AReceiverBusyForThreeSecondsWhileANewMemberFloodsLosesNothing) {
  const bool newcomerLeaves = GetParam();
  BringUp(b, "b");
  const auto joinLimit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (b.GetProgress() != 1.0f && std::chrono::steady_clock::now() < joinLimit) {
    b.RunStep();
    usleep(1000);
  }
  ASSERT_EQ(b.GetProgress(), 1.0f);
  BringUp(a, "a");
  const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  constexpr int kChunks = 5000;
  bool sent = false;
  float aStep = 0.0f;
  while (std::chrono::steady_clock::now() < busyUntil) {
    aStep = a.RunStep();
    if (!sent && a.GetProgress() == 1.0f) {
      for (int i = 0; i < kChunks; ++i) SendChunk(a, std::to_string(i));
      if (newcomerLeaves) a.Stop();
      sent = true;
    }
    usleep(1000);
  }
  ASSERT_TRUE(sent);
  if (newcomerLeaves) {
    EXPECT_EQ(aStep, 1.0f) << "all sent and gone before the receiver runs again";
  }
  ASSERT_TRUE(DriveUntil([&] { return texts.received.size() >= kChunks; })) << texts.received.size() << " arrived";
  ASSERT_EQ(texts.received.size(), static_cast<std::size_t>(kChunks));
  for (int i = 0; i < kChunks; ++i) ASSERT_EQ(texts.received[i], Expected(std::to_string(i)));
}

INSTANTIATE_TEST_SUITE_P(NewcomerLeaves, BusyReceiverTest, ::testing::Bool());

// A server that stops taking data while the chunks of a Stop still go out: the drain gives up at its limit,
// RunStep reports -1.0 from then on, and the error stream says how many chunks never reached the server.
TEST_F(SessionTest, StopGivesUpOnAFrozenServerAndSaysHowManyChunksWereNotSent) {
  BringUp(a, "a");
  BringUp(b, "b");
  ASSERT_TRUE(DriveUntil([&] { return a.GetProgress() == 1.0f && b.GetProgress() == 1.0f; }));
  DriveRounds(100);  // b may have joined after a: let a learn of it before sending
  ASSERT_EQ(kill(server.Pid(), SIGSTOP), 0);
  for (int i = 0; i < 20000; ++i) SendChunk(a, std::to_string(i));
  a.stopDrainLimit = std::chrono::seconds(1);
  ::testing::internal::CaptureStderr();
  a.Stop();
  float result = 0.0f;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (result == 0.0f && std::chrono::steady_clock::now() < limit) {
    result = a.RunStep();
    usleep(1000);
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  kill(server.Pid(), SIGCONT);
  EXPECT_EQ(result, -1.0f);
  EXPECT_EQ(a.RunStep(), -1.0f);
  EXPECT_GT(a.chunksNotSent, 0u);
  EXPECT_NE(said.find("MyBot: " + std::to_string(a.chunksNotSent) + " chunks accepted before Stop did not reach"),
            std::string::npos)
      << said;
}

// Steps one object alone until it has joined (the other is not brought up yet, so it must not be stepped).
bool JoinAlone(SilcDataTransfer& transfer) {
  for (int i = 0; i < 20000 && transfer.GetProgress() != 1.0f; ++i) {
    transfer.RunStep();
    usleep(1000);
  }
  return transfer.GetProgress() == 1.0f;
}

// Configures a channel secret as a host does: a <channel-secret> child holding the text.
bool ConfigureSecret(SilcDataTransfer& transfer, const char* secret) {
  auto configuration = MakeXml<TiXmlElement>("configuration");
  auto* setting = new TiXmlElement("channel-secret");
  if (*secret != 0) setting->LinkEndChild(new TiXmlText(secret));
  configuration->LinkEndChild(setting);
  return transfer.Configure(NodeFace(configuration.get()));
}

// The founder makes its channel private; a member with the same secret reads its chunks, one without reads
// nothing, and the secret is gone from both once the key is made.
TEST_F(SessionTest, ChannelSecretKeepsChunksToTheMembersThatShareIt) {
  SilcDataTransfer outsider;
  outsider.server = a.server;
  outsider.channelName = a.channelName;
  Texts overheard;
  outsider.Subscribe(&overheard, kKind);
  ASSERT_TRUE(ConfigureSecret(a, "s3cret"));
  ASSERT_TRUE(ConfigureSecret(b, "s3cret"));
  BringUp(a, "a");
  ASSERT_TRUE(JoinAlone(a));
  EXPECT_NE(a.joinedChannel->mode & silc::client::kChannelModePrivateKey, 0u);
  BringUp(b, "b");
  BringUp(outsider, "outsider");
  ASSERT_TRUE(DriveUntil([&] {
    outsider.RunStep();
    return b.GetProgress() == 1.0f && outsider.GetProgress() == 1.0f;
  }));
  for (int i = 0; i < 100; ++i) {
    DriveRounds(1);
    outsider.RunStep();
  }
  EXPECT_TRUE(a.channelSecret.empty());
  EXPECT_TRUE(b.channelSecret.empty());

  SendChunk(a, "private");
  ASSERT_TRUE(DriveUntil([&] {
    outsider.RunStep();
    return !texts.received.empty();
  }));
  for (int i = 0; i < 100; ++i) {
    DriveRounds(1);
    outsider.RunStep();
  }
  EXPECT_EQ(texts.received, std::vector<std::string>{Expected("private")});
  EXPECT_TRUE(overheard.received.empty());
  outsider.Stop();
}

// An operator clears the private-key mode while chunks wait to go out: from then on no chunk leaves, neither the
// ones waiting nor later ones, and lines say why at once.
TEST_F(SessionTest, ChannelSecretSendsNothingOnceThePrivateModeIsCleared) {
  ASSERT_TRUE(ConfigureSecret(a, "s3cret"));
  ASSERT_TRUE(ConfigureSecret(b, "s3cret"));
  BringUp(b, "b");  // b founds the channel and makes it private
  ASSERT_TRUE(JoinAlone(b));
  ASSERT_NE(b.joinedChannel->mode & silc::client::kChannelModePrivateKey, 0u);
  Texts atB;
  b.Subscribe(&atB, kKind);
  BringUp(a, "a");
  ASSERT_TRUE(DriveUntil([&] { return a.GetProgress() == 1.0f; }));
  DriveRounds(100);
  SendChunk(a, "while private");
  ASSERT_TRUE(DriveUntil([&] { return !atB.received.empty(); }));

  // a's backlog, far more than one pass writes, waits while only b runs and clears the mode.
  constexpr int kBacklog = 3000;
  for (int i = 0; i < kBacklog; ++i) a.Send(NodeFace(MakeChunk(std::to_string(i), 1000).get()));
  const std::uint32_t open = b.joinedChannel->mode & ~silc::client::kChannelModePrivateKey;
  ASSERT_NE(b.client->SetChannelMode(b.connection, b.joinedChannel, open), 0);
  const auto cleared = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((b.joinedChannel->mode & silc::client::kChannelModePrivateKey) != 0 && std::chrono::steady_clock::now() < cleared) {
    b.RunStep();
    usleep(1000);
  }
  usleep(100000);  // the server's notification reaches a too
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  DriveRounds(300);
  SendChunk(a, "after the clear");
  DriveRounds(300);
  const std::string said = ::testing::internal::GetCapturedStderr(), shown = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(a.joinedChannel->mode & silc::client::kChannelModePrivateKey, 0u);
  EXPECT_LT(atB.received.size(), 1u + kBacklog / 10) << "only what was on its way already arrives";
  EXPECT_EQ(said, "MyBot: Chunks not sent: the channel is not private (its private-key mode was cleared)\n");
  EXPECT_NE(shown.find(" queued channel messages were dropped: the channel can no longer be sent on"),
            std::string::npos)
      << shown;
}

// A member with a secret on a channel that is not private, and that it cannot make private, sends nothing; an
// empty secret is refused and sends nothing either.
TEST_F(SessionTest, ChannelSecretSendsNothingOnAChannelThatIsNotPrivate) {
  ASSERT_FALSE(ConfigureSecret(a, ""));
  BringUp(b, "b");  // b founds the channel without a secret
  ASSERT_TRUE(JoinAlone(b));
  BringUp(a, "a");
  ASSERT_TRUE(DriveUntil([&] { return a.GetProgress() == 1.0f; }));
  DriveRounds(100);
  EXPECT_EQ(a.joinedChannel->mode & silc::client::kChannelModePrivateKey, 0u);
  SendChunk(a, "must stay home");
  SendChunk(a, "this too");
  DriveRounds(200);
  EXPECT_TRUE(texts.received.empty());
}

// With reconnection the objects outlive their server: while it is gone they run at progress 0.5 with a line for
// the loss, a chunk sent meanwhile waits, and once both are back they are at 1.0 and chunks flow again.
TEST_F(SessionTest, WithReconnectionBothObjectsComeBackAfterTheServerIsKilled) {
  a.reconnect = b.reconnect = true;
  ASSERT_NO_FATAL_FAILURE(BringUpBoth());
  ::testing::internal::CaptureStderr();
  server.Kill();
  ASSERT_TRUE(DriveUntil([&] { return a.GetProgress() == 0.5f && b.GetProgress() == 0.5f; }));
  EXPECT_TRUE(a.IsRunning(0) && b.IsRunning(0));
  SendChunk(a, "while away");
  ASSERT_TRUE(server.Restart());
  ASSERT_TRUE(DriveUntil([&] { return a.GetProgress() == 1.0f && b.GetProgress() == 1.0f; }));
  ASSERT_TRUE(DriveUntil([&] { return a.joinedChannel->members.size() == 2; }));
  SendChunk(a, "back");
  ASSERT_TRUE(DriveUntil([&] { return !texts.received.empty() && texts.received.back() == Expected("back"); }));
  const std::string said = ::testing::internal::GetCapturedStderr();
  const std::string lost = "MyBot: Connection to 127.0.0.1:" + std::to_string(server.Port()) + " lost (";
  EXPECT_NE(said.find(lost), std::string::npos) << said;
  EXPECT_NE(said.find("MyBot: Rejoined session-test on 127.0.0.1:"), std::string::npos) << said;
}

// Without reconnection a kicked object is no longer on its channel, and a line says who kicked it and why.
TEST_F(SessionTest, AKickedObjectIsNoLongerJoinedAndSaysWhoKickedIt) {
  ASSERT_NO_FATAL_FAILURE(BringUpBoth());
  const silc::Bytes channelId =
      silc::wire::EncodeIdPayload(*silc::wire::Id::Make(silc::wire::IdType::Channel, a.joinedChannel->id));
  ::testing::internal::CaptureStderr();
  a.client->SendCommand(a.connection, static_cast<std::uint8_t>(silc::wire::CommandId::Kick), 0,
                        {{1, channelId}, {2, b.clientIdPayload}, {3, silc::AsBytes("enough")}});
  ASSERT_TRUE(DriveUntil([&] { return b.GetProgress() != 1.0f; }));
  DriveRounds(50);
  EXPECT_EQ(b.GetProgress(), 0.5f);
  EXPECT_TRUE(b.IsRunning(0));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("MyBot: Off the channel: kicked by "), std::string::npos);
}

}  // namespace
}  // namespace Kestrova
