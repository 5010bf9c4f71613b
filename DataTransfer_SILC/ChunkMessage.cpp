// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/ChunkMessage.h"

#include <zlib.h>

#include <climits>

#include "silc/wire/Mime.h"

namespace Kestrova {
namespace {

bool Inflate(silc::ByteView body, std::string& text) {
  z_stream stream{};
  text.clear();
  if (body.size() > UINT_MAX || inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(body.data());
  stream.avail_in = static_cast<uInt>(body.size());
  char buffer[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = sizeof buffer - stream.avail_out;
    if (text.size() + produced > kMaxInflatedChunkBytes) status = Z_BUF_ERROR;
    else text.append(buffer, produced);
    if (status == Z_OK && produced == 0) status = Z_BUF_ERROR;  // input ended before the stream did
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END;
}

}  // namespace

silc::Bytes EncodeChunkMessage(std::string_view text) {
  return silc::wire::EncodeMime(
      {{"MIME-Version", "1.0"}, {"Content-Type", kChunkContentType}, {"Content-Transfer-Encoding", "binary"}}, text);
}

std::optional<std::string_view> DecodeChunkMessage(silc::ByteView message, std::string& inflated) {
  auto entity = silc::wire::MimeEntity::Decode(message);
  if (!entity) return std::nullopt;
  const auto type = entity->GetField("Content-Type");
  if (!type) return std::nullopt;
  if (*type == kChunkContentType) return silc::AsText(entity->Body());
  if (*type != kCompressedChunkContentType || !Inflate(entity->Body(), inflated)) return std::nullopt;
  return inflated;
}

}  // namespace Kestrova
