#include "DataTransfer_SILC/ChunkMessage.h"

#include <zlib.h>

#include <climits>

#include "silc/wire/Mime.h"

namespace Kestrova {
namespace {

std::optional<std::string> Inflate(silc::ByteView body) {
  z_stream stream{};
  if (body.size() > UINT_MAX || inflateInit(&stream) != Z_OK) return std::nullopt;
  stream.next_in = const_cast<Bytef*>(body.data());
  stream.avail_in = static_cast<uInt>(body.size());
  std::string text;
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
  if (status != Z_STREAM_END) return std::nullopt;
  return text;
}

}  // namespace

silc::Bytes EncodeChunkMessage(std::string_view text) {
  silc::wire::MimeEntity entity;
  entity.AddField("MIME-Version", "1.0");
  entity.AddField("Content-Type", kChunkContentType);
  entity.AddField("Content-Transfer-Encoding", "binary");
  entity.SetBody(text);
  return entity.Encode();
}

std::optional<std::string> DecodeChunkMessage(silc::ByteView message) {
  auto entity = silc::wire::MimeEntity::Decode(message);
  if (!entity) return std::nullopt;
  const auto type = entity->GetField("Content-Type");
  if (!type) return std::nullopt;
  if (*type == kChunkContentType) return std::string(silc::AsText(entity->Body()));
  if (*type == kCompressedChunkContentType) return Inflate(entity->Body());
  return std::nullopt;
}

}  // namespace Kestrova
