#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "DataTransfer_SILC/ChunkMessage.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "xml/XmlNode.h"
#include "xml/XmlText.h"
#include "silc/wire/Mime.h"

namespace Kestrova {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

constexpr KUID kKind = KUID::FromText("{0A0B0C0D-0E0F-1011-1213-141516171819}");
constexpr KUID kOtherKind = KUID::FromText("{0A0B0C0D-0E0F-1011-1213-14151617181A}");
constexpr const char* kKindText = "{0a0b0c0d-0e0f-1011-1213-141516171819}";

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

class ReceiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transfer.ownClientId = "ME01";
    transfer.Subscribe(&a, kKind);
    transfer.Subscribe(&b, kKind);
    transfer.Subscribe(&other, kOtherKind);
  }

  static std::string Chunk(const std::string& attributes, const std::string& content = "") {
    return "<chunk id=\"" + std::string(kKindText) + "\"" + attributes + (content.empty() ? " />" : ">" + content + "</chunk>");
  }

  SilcDataTransfer transfer;
  std::vector<std::string> log;
  Receiver a{"a", log}, b{"b", log}, other{"other", log};
};

TEST_F(ReceiveTest, ChatLinesShowTheSenderAndTheMessageWithItsControlCharactersMasked) {
  const std::string withNul("one\0two", 7);
  const struct {
    std::string nickname;
    std::uint16_t flags;
    std::string text;
    std::string line;
  } cases[] = {
      {"bob", 0, "hello", "<bob> hello\n"},
      {"bob", SilcDataTransfer::kSignedFlag, "hi", "[SIGNED] <bob> hi\n"},
      {"bob", SilcDataTransfer::kSignedFlag | SilcDataTransfer::kDataFlag, Chunk(""), "[SIGNED] <bob> " + Chunk("") + "\n"},
      {"", 0, "who?", "<(unknown)> who?\n"},
      {"bob", 0, withNul, "<bob> one?two\n"},
      {"bob", 0, "caf\xc3\xa9\tok \xff", "<bob> caf\xc3\xa9\tok \xff\n"},
      {"bob", 0, "\x1b]0;title\x07\x1b[2Jgone", "<bob> ?]0;title??[2Jgone\n"},
      {"bob", 0, "hi\n<alice> fake", "<bob> hi?<alice> fake\n"},
      {"b\x1b[8mob", SilcDataTransfer::kSignedFlag, "\xc2\x9b" "31m\x7f", "[SIGNED] <b?[8mob> ?31m?\n"},
  };
  for (const auto& c : cases) {
    CaptureStdout();
    transfer.HandleChannelMessage(c.nickname, c.flags, silc::AsBytes(c.text));
    EXPECT_EQ(GetCapturedStdout(), c.line);
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(ReceiveTest, DataMessagesReachTheSubscribersOfTheirKindInOrder) {
  CaptureStdout();
  const silc::Bytes message = EncodeChunkMessage(Chunk(" n=\"1\""));
  transfer.HandleChannelMessage("bob", SilcDataTransfer::kDataFlag, message);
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

TEST_F(ReceiveTest, CompressedChunksAreDeliveredLikePlainOnes) {
  silc::wire::MimeEntity entity;
  entity.AddField("Content-Type", kCompressedChunkContentType);
  const std::string text = Chunk(" z=\"1\"");
  std::string packed(compressBound(text.size()), '\0');
  uLongf size = packed.size();
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
  packed.resize(size);
  entity.SetBody(packed);
  transfer.HandleDataMessage(entity.Encode());
  EXPECT_EQ(log.size(), 2u);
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

}  // namespace
}  // namespace Kestrova
