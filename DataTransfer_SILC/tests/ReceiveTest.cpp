// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DataTransfer_SILC/ChunkMessage.h"
#include "DataTransfer_SILC/Settings.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "xml/XmlNode.h"
#include "xml/XmlText.h"
#include "silc/keys/KeyFiles.h"
#include "silc/wire/Mime.h"
#include "silc/wire/Notify.h"
#include "silc/wire/Partial.h"

namespace Kestrova {
namespace {

using silc::client::SignatureCheck;
using silc::client::SignatureStatus;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

constexpr KUID kKind = KUID::FromText("{0A0B0C0D-0E0F-1011-1213-141516171819}");
constexpr KUID kOtherKind = KUID::FromText("{0A0B0C0D-0E0F-1011-1213-14151617181A}");
constexpr const char* kKindText = "{0a0b0c0d-0e0f-1011-1213-141516171819}";
const silc::Bytes kBob(16, 0xB0);
const silc::Bytes kCarol(16, 0xCA);

// Writes down the text of every chunk it gets, under its own name, and runs `during` inside the call.
class Receiver final : public KIChunkReceiver {
 public:
  Receiver(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  KIObjectBase* QueryInterface(const KUID&) override { return nullptr; }
  void ListInterfaces(KIKUIDList1*) override {}
  const char* GetName() override { return name_.c_str(); }
  bool ReceiveChunk(KIXMLNode1* chunk) override {
    log_.push_back(name_ + ": " + WriteXml(*EngineNode(chunk)));
    if (during) during();
    return true;
  }
  std::function<void()> during;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

std::vector<silc::Bytes> Fragments(const silc::Bytes& message, std::size_t room) {
  silc::wire::PartialCutter cutter(message, "frag-1");
  std::vector<silc::Bytes> out;
  while (auto next = cutter.Next(room)) out.push_back(std::move(*next));
  return out;
}

class ReceiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transfer.MakeSession();
    transfer.ownClientId = "ME01";
    transfer.Subscribe(&a, kKind);
    transfer.Subscribe(&b, kKind);
    transfer.Subscribe(&other, kOtherKind);
  }

  static std::string Chunk(const std::string& attributes, const std::string& content = "") {
    return "<chunk id=\"" + std::string(kKindText) + "\"" + attributes + (content.empty() ? " />" : ">" + content + "</chunk>");
  }

  // A channel message as the session gets it from the client library.
  void Feed(std::string_view nickname, const silc::Bytes& sender, std::uint16_t flags, silc::ByteView message,
            const SignatureCheck& signature = {}) {
    silc::client::ClientEntry entry{sender, std::string(nickname)};
    transfer.session->ChannelMessageArrived(entry, flags, message, signature);
  }
  // The member left the channel.
  void Leave(const silc::Bytes& member) {
    silc::client::ClientEntry entry{member, "gone"};
    transfer.session->NotificationArrived({static_cast<std::uint16_t>(silc::wire::NotifyType::Leave), {}, &entry});
  }

  SilcDataTransfer transfer;
  std::vector<std::string> log;
  Receiver a{"a", log}, b{"b", log}, other{"other", log};
};

TEST_F(ReceiveTest, ChatLinesShowTheSenderAndTheMessageWithItsControlCharactersMasked) {
  const std::string withNul("one\0two", 7);
  constexpr std::uint16_t kSigned = SilcDataTransfer::kSignedFlag;
  const struct {
    std::string nickname;
    std::uint16_t flags;
    SignatureStatus signature;
    std::string text;
    std::string line;
    std::string error;
  } cases[] = {
      {"bob", 0, SignatureStatus::Unsigned, "hello", "<bob> hello\n", ""},
      {"bob", kSigned, SignatureStatus::Verified, "hi", "[SIGNED] <bob> hi\n", ""},
      {"bob", kSigned, SignatureStatus::Verified, Chunk(""), "[SIGNED] <bob> " + Chunk("") + "\n", ""},
      {"bob", kSigned, SignatureStatus::Failed, "forged", "<bob> forged\n",
       "MyBot: signature of bob's message does not verify\n"},
      {"bob", kSigned, SignatureStatus::NoKey, "keyless", "<bob> keyless\n", "MyBot: no key for bob's signed message\n"},
      {"", 0, SignatureStatus::Unsigned, "who?", "<(unknown)> who?\n", ""},
      {"bob", 0, SignatureStatus::Unsigned, withNul, "<bob> one?two\n", ""},
      {"bob", 0, SignatureStatus::Unsigned, "caf\xc3\xa9\tok \xff", "<bob> caf\xc3\xa9\tok \xff\n", ""},
      {"bob", 0, SignatureStatus::Unsigned, "\x1b]0;title\x07\x1b[2Jgone", "<bob> ?]0;title??[2Jgone\n", ""},
      {"bob", 0, SignatureStatus::Unsigned, "hi\n<alice> fake", "<bob> hi?<alice> fake\n", ""},
      {"b\x1b[8mob", kSigned, SignatureStatus::Verified, "\xc2\x9b" "31m\x7f", "[SIGNED] <b?[8mob> ?31m?\n", ""},
      {"b\x1b[8mob", kSigned, SignatureStatus::Failed, "x", "<b?[8mob> x\n",
       "MyBot: signature of b?[8mob's message does not verify\n"},
  };
  for (const auto& c : cases) {
    CaptureStdout();
    CaptureStderr();
    Feed(c.nickname, kBob, c.flags, silc::AsBytes(c.text), {c.signature, {}, {}});
    EXPECT_EQ(GetCapturedStdout(), c.line);
    EXPECT_EQ(GetCapturedStderr(), c.error) << c.line;
  }
  EXPECT_TRUE(log.empty());
}

// A data message is a chunk whatever else it carries: signed ones are delivered when they verify and when no key
// for the signer can be had, as unsigned ones are; one whose signature fails is dropped, said once per sender.
TEST_F(ReceiveTest, DataMessagesAreChunksSignedOrNotUnlessTheirSignatureFails) {
  constexpr std::uint16_t kData = SilcDataTransfer::kDataFlag, kSigned = SilcDataTransfer::kSignedFlag;
  const silc::Bytes message = EncodeChunkMessage(Chunk(""));
  const silc::Bytes key(20, 0x4B);  // the signer's key blob
  const struct {
    const char* what;
    std::uint16_t flags;
    SignatureCheck signature;
    bool delivered;
    std::string error;
  } cases[] = {
      {"unsigned", kData, {}, true, ""},
      {"verified", kData | kSigned, {SignatureStatus::Verified, key, {}}, true, ""},
      {"no key", kData | kSigned, {SignatureStatus::NoKey, {}, {}}, true, ""},
      {"failed", kData | kSigned, {SignatureStatus::Failed, {}, {}}, false,
       "MyBot: Chunk from bob dropped: its signature does not verify (it was altered or forged)\n"},
  };
  for (const auto& c : cases) {
    log.clear();
    CaptureStdout();
    CaptureStderr();
    Feed("bob", kBob, c.flags, message, c.signature);
    Feed("bob", kBob, c.flags, message, c.signature);
    EXPECT_EQ(GetCapturedStdout(), "") << c.what;
    EXPECT_EQ(GetCapturedStderr(), c.error) << c.what;
    EXPECT_EQ(log.size(), c.delivered ? 4u : 0u) << c.what;
  }

  // Fragments signed one by one, each checked on its own: a chunk whose signer's key cannot be had arrives whole,
  // and one with a fragment whose signature fails never completes.
  const auto fragments = Fragments(EncodeChunkMessage(Chunk("", std::string(3000, 'k'))), 1000);
  log.clear();
  for (const silc::Bytes& fragment : fragments)
    Feed("carol", kCarol, kData | kSigned, fragment, {SignatureStatus::NoKey, {}, {}});
  EXPECT_EQ(log.size(), 2u);
  log.clear();
  CaptureStderr();
  for (std::size_t i = 0; i < fragments.size(); ++i) {
    const SignatureStatus status = i == 1 ? SignatureStatus::Failed : SignatureStatus::Verified;
    Feed("carol", kCarol, kData | kSigned, fragments[i], {status, key, {}});
  }
  EXPECT_TRUE(log.empty());
  EXPECT_NE(GetCapturedStderr().find("Chunk from carol dropped: its signature does not verify"), std::string::npos);
}

TEST_F(ReceiveTest, DataMessagesReachTheSubscribersOfTheirKindInOrder) {
  CaptureStdout();
  const silc::Bytes message = EncodeChunkMessage(Chunk(" n=\"1\""));
  Feed("bob", kBob, SilcDataTransfer::kDataFlag, message, {});
  EXPECT_EQ(GetCapturedStdout(), "");
  const std::string written = Chunk(" n=\"1\"");
  EXPECT_EQ(log, (std::vector<std::string>{"a: " + written, "b: " + written}));
}

TEST_F(ReceiveTest, OnlyChunkElementsWithAValidIdAreDelivered) {
  const std::string delivered[] = {
      Chunk(""),
      "<?xml version=\"1.0\"?><!-- kind --><chunk id=\"" + std::string(kKindText) + "\" />",
  };
  const std::string dropped[] = {
      "<Chunk id=\"" + std::string(kKindText) + "\" />",
      "<chunks id=\"" + std::string(kKindText) + "\" />",
      "<chunk />",
      "<chunk id=\"{0A0B0C0D-0E0F-1011-1213-14151617181}\" />",
      "<chunk id=\"" + std::string(kKindText) + " \" />",
      "not xml",
      "",
      "<chunk id=\"{00000000-0000-0000-0000-000000000000}\" />",  // nobody subscribed
  };
  for (const auto& text : delivered) {
    log.clear();
    transfer.DeliverChunkText(text);
    EXPECT_EQ(log.size(), 2u) << text;
  }
  for (const auto& text : dropped) {
    log.clear();
    transfer.DeliverChunkText(text);
    EXPECT_TRUE(log.empty()) << text;
  }
}

// What one instance writes, another reads as it was written: bytes that are not UTF-8, a declared 8-bit
// encoding, and '>' in quoted values and comments. A chunk cut inside its element is dropped, not delivered
// with part of its content gone.
TEST_F(ReceiveTest, ChunksArriveWholeOrNotAtAll) {
  const struct {
    std::string text;
    std::string delivered;  // empty: dropped
  } cases[] = {
      {Chunk(" latin=\"M\xFCller\""), Chunk(" latin=\"M\xFCller\"")},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Chunk("", "Gr\xFC\xDF" "e"), Chunk("", "Gr\xFC\xDF" "e")},
      {Chunk(" a=\"x>y\" b='1>2'", "<!-->--><c/>"), Chunk(" a=\"x&gt;y\" b=\"1&gt;2\"", "<!-->--><c />")},
      {"<chunk id=\"" + std::string(kKindText) + "\" a=\"1", ""},
      {"<chunk id=\"" + std::string(kKindText) + "\" a=\"1\"><b>", ""},
      {Chunk(" n=\"1\"") + "<chunk id=\"" + std::string(kKindText) + "\" a=\"1", Chunk(" n=\"1\"")},
  };
  for (const auto& c : cases) {
    log.clear();
    transfer.DeliverChunkText(c.text);
    if (c.delivered.empty()) {
      EXPECT_TRUE(log.empty()) << c.text;
    } else {
      EXPECT_EQ(log, (std::vector<std::string>{"a: " + c.delivered, "b: " + c.delivered})) << c.text;
    }
  }
}

TEST_F(ReceiveTest, TheOwnIdentityTurnsBackIntoThePlaceholder) {
  transfer.DeliverChunkText(Chunk(" from=\"==ME01\" to=\"==YOU2\"", "for ==ME01 and ==ME01x"));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "a: " + Chunk(" from=\"==clientID==\" to=\"==YOU2\"", "for ==clientID== and ==clientID==x"));
}

TEST_F(ReceiveTest, ChunksNestedBeyondTheLimitAreDropped) {
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<x>";
  transfer.DeliverChunkText(Chunk("", deep));
  EXPECT_TRUE(log.empty());
}

silc::Bytes CompressedChunkMessage(const std::string& text) {
  std::string packed(compressBound(text.size()), '\0');
  uLongf size = packed.size();
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
  packed.resize(size);
  return silc::wire::EncodeMime({{"Content-Type", kCompressedChunkContentType}}, packed);
}

// Compressed chunks are delivered up to the largest chunk (far more than one channel message carries). A larger
// one, compressed or in fragments, is dropped, said once per sender.
TEST_F(ReceiveTest, CompressedChunksAreDeliveredUpToTheLargestChunkAndLargerChunksAreRefused) {
  const std::size_t largest = Installation().maxChunkBytes;
  const std::string opening = Chunk(" z=\"1\"", "");
  const auto chunkOf = [&](std::size_t bytes) {
    const std::string head = "<chunk id=\"" + std::string(kKindText) + "\">", tail = "</chunk>";
    return head + std::string(bytes - head.size() - tail.size(), 'z') + tail;
  };
  const std::string twoMiB = chunkOf(std::size_t{2} << 20);
  CaptureStderr();
  Feed("bob", kBob, SilcDataTransfer::kDataFlag, CompressedChunkMessage(opening), {});
  Feed("bob", kBob, SilcDataTransfer::kDataFlag, CompressedChunkMessage(twoMiB), {});
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2].size(), std::string("a: ").size() + twoMiB.size());
  EXPECT_EQ(GetCapturedStderr(), "");

  log.clear();
  const silc::Bytes beyond = CompressedChunkMessage(chunkOf(largest + 1));
  CaptureStderr();
  Feed("bob", kBob, SilcDataTransfer::kDataFlag, beyond, {});
  Feed("bob", kBob, SilcDataTransfer::kDataFlag, beyond, {});
  const silc::Bytes oversizedFragment =
      silc::wire::EncodePartialFragment({"big", 1, {}}, silc::Bytes(largest + 1, 'f'));
  Feed("carol", kCarol, SilcDataTransfer::kDataFlag, oversizedFragment, {});
  EXPECT_TRUE(log.empty());
  const std::string limit = std::to_string(largest) + " bytes; KSS_SILC_MAX_CHUNK sets that limit\n";
  EXPECT_EQ(GetCapturedStderr(), "MyBot: Chunk from bob dropped: it is larger than the largest chunk of " + limit +
                                     "MyBot: Chunk from carol dropped: it is larger than the largest chunk of " + limit);
  EXPECT_EQ(transfer.session->Partials().HeldBytes(), 0u);
}

// Fragments of one sender in any order make the chunk, which is delivered once, when the last one arrives, as the
// whole message would be. A whole message that arrives meanwhile is delivered at its arrival.
TEST_F(ReceiveTest, FragmentedChunksAreDeliveredWhenComplete) {
  const std::string text = Chunk(" n=\"big\"", std::string(3000, 't'));
  const auto fragments = Fragments(EncodeChunkMessage(text), 1000);
  ASSERT_EQ(fragments.size(), 4u);
  for (std::size_t i : {3, 0, 2}) Feed("bob", kBob, SilcDataTransfer::kDataFlag, fragments[i]);
  Feed("carol", kCarol, SilcDataTransfer::kDataFlag, fragments[1]);
  EXPECT_TRUE(log.empty()) << "another sender's fragment does not complete the chunk";
  Feed("bob", kBob, SilcDataTransfer::kDataFlag, EncodeChunkMessage(Chunk(" n=\"small\"")));
  EXPECT_EQ(log.size(), 2u);
  Feed("bob", kBob, SilcDataTransfer::kDataFlag, fragments[1]);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2], "a: " + text);
  Feed("bob", kBob, SilcDataTransfer::kDataFlag, fragments[1]);
  EXPECT_EQ(log.size(), 4u) << "a late duplicate starts over and delivers nothing";
}

TEST_F(ReceiveTest, AMemberThatLeavesMidChunkLeavesNothingBehind) {
  const auto fragments = Fragments(EncodeChunkMessage(Chunk("", std::string(3000, 'l'))), 1000);
  for (std::size_t i = 0; i + 1 < fragments.size(); ++i) Feed("bob", kBob, SilcDataTransfer::kDataFlag, fragments[i]);
  Feed("carol", kCarol, SilcDataTransfer::kDataFlag, fragments[0]);
  EXPECT_EQ(transfer.session->Partials().Assemblies(), 2u);
  Leave(kBob);
  EXPECT_EQ(transfer.session->Partials().Assemblies(), 1u);
  Feed("bob", kBob, SilcDataTransfer::kDataFlag, fragments.back());
  EXPECT_TRUE(log.empty());
  transfer.Stop();
  EXPECT_EQ(transfer.session, nullptr) << "Stop ends the session, every assembly with it";
}

TEST_F(ReceiveTest, AStopDuringADeliveryEndsItAndANewSubscriptionWaitsForTheNextChunk) {
  Receiver late{"late", log};
  a.during = [&] { transfer.Subscribe(&late, kKind); };
  transfer.DeliverChunkText(Chunk(""));
  EXPECT_EQ(log.size(), 2u);  // a and b, not late

  log.clear();
  a.during = [&] { transfer.Stop(); };
  transfer.DeliverChunkText(Chunk(""));
  EXPECT_EQ(log, std::vector<std::string>{"a: " + Chunk("")});
}

// A directory with one trusted key file (named like no key file) and a file that holds no key.
class TrustedKeysTest : public ReceiveTest {
 protected:
  void SetUp() override {
    ReceiveTest::SetUp();
    char pattern[] = "/tmp/kss-trusted-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory = pattern;
    std::ofstream(directory + "/alice") << silc::keys::EncodePublicKeyFile(TrustedPair().Public());
    std::ofstream(directory + "/notes.txt") << "not a key\n";
    CaptureStderr();
    transfer.trustedKeys = TrustedKeys::Load(directory);
    loadErrors = GetCapturedStderr();
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  static const silc::keys::KeyPair& TrustedPair() { return Pair("trusted"); }
  static const silc::keys::KeyPair& OtherPair() { return Pair("other"); }
  static const silc::keys::KeyPair& Pair(const std::string& user) {
    static std::map<std::string, silc::keys::KeyPair> pairs;
    auto it = pairs.find(user);
    if (it == pairs.end())
      it = pairs.emplace(user, *silc::keys::KeyPair::Generate({user, "localhost", "", "", "", "", ""}, 1024)).first;
    return it->second;
  }
  static SignatureCheck VerifiedBy(const silc::keys::KeyPair& pair) {
    return {SignatureStatus::Verified, pair.Public().Blob(), {}};
  }

  std::string directory, loadErrors;
};

TEST_F(TrustedKeysTest, OnlySignedChunksOfTrustedSignersAreDelivered) {
  EXPECT_EQ(transfer.trustedKeys->Count(), 1u);
  EXPECT_NE(loadErrors.find("notes.txt"), std::string::npos) << loadErrors;
  constexpr std::uint16_t kData = SilcDataTransfer::kDataFlag, kSigned = SilcDataTransfer::kSignedFlag;
  const silc::Bytes message = EncodeChunkMessage(Chunk(""));
  const struct {
    const char* what;
    std::uint16_t flags;
    SignatureCheck signature;
    bool delivered;
    std::string error;
  } cases[] = {
      {"trusted signer", kData | kSigned, VerifiedBy(TrustedPair()), true, ""},
      {"untrusted signer", kData | kSigned, VerifiedBy(OtherPair()), false,
       "MyBot: Chunk from bob dropped: its signer's key is not among the trusted keys\n"},
      {"unsigned", kData, {}, false, "MyBot: Chunk from bob dropped: it is not signed\n"},
      {"bad signature", kData | kSigned, {SignatureStatus::Failed, {}, {}}, false,
       "MyBot: Chunk from bob dropped: its signature does not verify (it was altered or forged)\n"},
      {"no key", kData | kSigned, {SignatureStatus::NoKey, {}, {}}, false,
       "MyBot: Chunk from bob dropped: no key for its signer\n"},
  };
  for (const auto& c : cases) {
    log.clear();
    CaptureStdout();
    CaptureStderr();
    Feed("bob", kBob, c.flags, message, c.signature);
    Feed("bob", kBob, c.flags, message, c.signature);  // a second refusal says nothing
    EXPECT_EQ(GetCapturedStdout(), "") << c.what;
    EXPECT_EQ(GetCapturedStderr(), c.error) << c.what;
    EXPECT_EQ(log.size(), c.delivered ? 4u : 0u) << c.what;
  }

  // Chat lines are not chunks: they are shown as without trusted keys.
  CaptureStdout();
  Feed("bob", kBob, 0, silc::AsBytes("hello"), {});
  EXPECT_EQ(GetCapturedStdout(), "<bob> hello\n");
}

// Each fragment is judged on its own: a chunk in fragments arrives when all of them carry a trusted signature,
// and an unsigned fragment in its place is refused, so the chunk never completes.
TEST_F(TrustedKeysTest, FragmentsAreTrustedOneByOne) {
  constexpr std::uint16_t kData = SilcDataTransfer::kDataFlag, kSigned = SilcDataTransfer::kSignedFlag;
  const SignatureCheck trusted = VerifiedBy(TrustedPair());
  const auto fragments = Fragments(EncodeChunkMessage(Chunk("", std::string(3000, 's'))), 1000);
  CaptureStderr();
  for (const silc::Bytes& fragment : fragments)
    Feed("bob", kBob, kData | kSigned, fragment, trusted);
  EXPECT_EQ(log.size(), 2u);

  log.clear();
  for (std::size_t i = 0; i + 1 < fragments.size(); ++i)
    Feed("bob", kBob, kData | kSigned, fragments[i], trusted);
  Feed("bob", kBob, kData, fragments.back(), {});
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(GetCapturedStderr(), "MyBot: Chunk from bob dropped: it is not signed\n");
}

TEST_F(TrustedKeysTest, AFloodOfRefusalsWritesABoundedNumberOfLines) {
  const silc::Bytes message = EncodeChunkMessage(Chunk(""));
  CaptureStderr();
  for (std::size_t i = 0; i < 3 * RefusalReport::kMaxReported; ++i)
    Feed("flooder" + std::to_string(i), kBob, SilcDataTransfer::kDataFlag, message, {});
  const std::string errors = GetCapturedStderr();
  EXPECT_EQ(static_cast<std::size_t>(std::count(errors.begin(), errors.end(), '\n')), RefusalReport::kMaxReported + 1);
  EXPECT_TRUE(log.empty());
}

TEST(TrustedKeys, AnUnreadableDirectoryTrustsNothing) {
  CaptureStderr();
  const TrustedKeys none = TrustedKeys::Load("/nonexistent/kss-trusted");
  EXPECT_NE(GetCapturedStderr().find("no chunk will be accepted"), std::string::npos);
  EXPECT_EQ(none.Count(), 0u);
  EXPECT_EQ(none.Judge(true, {SignatureStatus::Verified, silc::AsBytes("any key"), {}}), ChunkRefusal::Untrusted);
}

}  // namespace
}  // namespace Kestrova
