// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/ChunkMessage.h"

#include <zlib.h>

#include <climits>

#include "silc/wire/Mime.h"

namespace Kestrova {
namespace {

using Outcome = DecodedChunk::Outcome;

// The zlib stream in body, inflated into text as long as it stays within `largest` bytes.
Outcome Inflate(silc::ByteView body, std::string& text, std::size_t largest) {
  z_stream stream{};
  text.clear();
  if (body.size() > UINT_MAX || inflateInit(&stream) != Z_OK) return Outcome::NotChunk;
  stream.next_in = const_cast<Bytef*>(body.data());
  stream.avail_in = static_cast<uInt>(body.size());
  char buffer[16384];
  int status = Z_OK;
  bool tooLarge = false;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = sizeof buffer - stream.avail_out;
    tooLarge = text.size() + produced > largest;
    if (tooLarge) break;
    text.append(buffer, produced);
    if (status == Z_OK && produced == 0) status = Z_BUF_ERROR;  // input ended before the stream did
  }
  inflateEnd(&stream);
  if (tooLarge) {
    text.clear();
    return Outcome::TooLarge;
  }
  return status == Z_STREAM_END ? Outcome::Chunk : Outcome::NotChunk;
}

}  // namespace

silc::Bytes EncodeChunkMessage(std::string_view text) {
  return silc::wire::EncodeMime(
      {{"MIME-Version", "1.0"}, {"Content-Type", kChunkContentType}, {"Content-Transfer-Encoding", "binary"}}, text);
}

DecodedChunk DecodeChunkMessage(silc::ByteView message, std::string& inflated, std::size_t largestChunk) {
  auto entity = silc::wire::MimeEntity::Decode(message);
  const auto type = entity ? entity->GetField("Content-Type") : std::nullopt;
  if (type == kChunkContentType) return {Outcome::Chunk, silc::AsText(entity->Body())};
  if (type != kCompressedChunkContentType) return {Outcome::NotChunk, {}};
  const Outcome inflating = Inflate(entity->Body(), inflated, largestChunk);
  return {inflating, inflating == Outcome::Chunk ? std::string_view(inflated) : std::string_view()};
}

}  // namespace Kestrova
