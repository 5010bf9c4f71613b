// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/ChunkMessage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "silc/wire/Mime.h"

namespace Kestrova {
namespace {

silc::Bytes Entity(std::string_view type, std::string_view body) {
  if (type.empty()) return silc::wire::EncodeMime({{"MIME-Version", "1.0"}}, body);
  return silc::wire::EncodeMime({{"Content-Type", type}, {"MIME-Version", "1.0"}}, body);
}

// The text DecodeChunkMessage finds, copied out of the message or the inflated text it points into.
std::optional<std::string> Decoded(silc::ByteView message, std::size_t largest = 1 << 20) {
  std::string inflated;
  const DecodedChunk chunk = DecodeChunkMessage(message, inflated, largest);
  return chunk.outcome == DecodedChunk::Outcome::Chunk ? std::optional<std::string>(chunk.text) : std::nullopt;
}

std::string Compress(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
  out.resize(size);
  return out;
}

TEST(ChunkMessage, CarriesTheTextAsABinaryBodyWithItsThreeFields) {
  const std::string text = "<chunk id=\"{00000000-0000-0000-0000-000000000001}\" />";
  const silc::Bytes message = EncodeChunkMessage(text);
  const auto entity = silc::wire::MimeEntity::Decode(message);
  ASSERT_TRUE(entity);
  EXPECT_EQ(entity->GetField("MIME-Version"), "1.0");
  EXPECT_EQ(entity->GetField("Content-Type"), "application/x-kss");
  EXPECT_EQ(entity->GetField("Content-Transfer-Encoding"), "binary");
  EXPECT_EQ(silc::AsText(entity->Body()), text);
  EXPECT_EQ(Decoded(message), text);
}

TEST(ChunkMessage, KeepsEveryByteOfTheText) {
  const std::string text("<chunk>\r\n\0\xff</chunk>", 20);
  EXPECT_EQ(Decoded(EncodeChunkMessage(text)), text);
}

TEST(ChunkMessage, OnlyTheExactContentTypesCarryChunks) {
  const struct {
    std::string_view type;
    bool carries;
  } cases[] = {{"application/x-kss", true},
               {"application/x-kss; charset=utf-8", false},
               {"Application/X-KSS", false},
               {"application/x-kss ", false},
               {"text/plain", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(Decoded(Entity(c.type, "<chunk/>")).has_value(), c.carries) << c.type;
  EXPECT_FALSE(Decoded(silc::AsBytes("\r\nnot a MIME entity")));
}

// The limit is the largest chunk given, whatever it is, at a boundary of the inflating buffer and off one.
TEST(ChunkMessage, CompressedBodiesAreInflatedUpToTheLargestChunk) {
  using Outcome = DecodedChunk::Outcome;
  const struct {
    std::size_t textBytes, largest;
    Outcome outcome;
  } cases[] = {
      {5000, 5000, Outcome::Chunk},      {5001, 5000, Outcome::TooLarge},
      {16384, 16384, Outcome::Chunk},    {16385, 16384, Outcome::TooLarge},
      {3 << 20, 3 << 20, Outcome::Chunk}, {(3 << 20) + 1, 3 << 20, Outcome::TooLarge},
  };
  for (const auto& c : cases) {
    const std::string text(c.textBytes, 'c');
    std::string inflated;
    const silc::Bytes message = Entity(kCompressedChunkContentType, Compress(text));
    const DecodedChunk chunk = DecodeChunkMessage(message, inflated, c.largest);
    EXPECT_EQ(chunk.outcome, c.outcome) << c.textBytes << " of " << c.largest;
    const bool delivered = c.outcome == Outcome::Chunk;
    EXPECT_TRUE(chunk.text == (delivered ? text : "")) << c.textBytes;
    EXPECT_EQ(inflated.size(), delivered ? text.size() : 0u) << "nothing is kept of a chunk too large";
  }

  const std::string text = "<chunk id=\"x\">" + std::string(5000, 'a') + "</chunk>";
  const std::string cut = Compress(text).substr(0, 20);
  EXPECT_FALSE(Decoded(Entity(kCompressedChunkContentType, cut)));
  EXPECT_FALSE(Decoded(Entity(kCompressedChunkContentType, "not zlib at all")));
  EXPECT_FALSE(Decoded(Entity(kCompressedChunkContentType, "")));
}

}  // namespace
}  // namespace Kestrova
