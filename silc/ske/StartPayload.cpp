// SPDX-License-Identifier: Apache-2.0
#include "silc/ske/StartPayload.h"

#include <array>

namespace silc::ske {
namespace {

// The six lists after the version, in payload order; compression is last.
constexpr std::array<std::string StartPayload::*, 7> kStrings = {
    &StartPayload::version, &StartPayload::groups, &StartPayload::pkcs,        &StartPayload::ciphers,
    &StartPayload::hashes,  &StartPayload::hmacs,  &StartPayload::compression,
};

SkeError Bad(std::string reason) { return {SkeStatus::BadPayload, "key exchange start payload: " + reason}; }

}  // namespace

Bytes EncodeStartPayload(const StartPayload& payload) {
  Bytes out;
  ByteWriter writer(out);
  writer.U8(0).U8(payload.flags).U16(0).Raw(payload.cookie);
  for (auto member : kStrings) writer.Len16(payload.*member);
  std::size_t size = out.size();
  out[2] = static_cast<std::uint8_t>(size >> 8);
  out[3] = static_cast<std::uint8_t>(size);
  return out;
}

std::optional<SkeError> DecodeStartPayload(ByteView data, StartPayload& out) {
  ByteReader reader(data);
  std::uint8_t reserved = 0;
  std::uint16_t length = 0;
  ByteView cookie;
  if (!reader.U8(reserved) || !reader.U8(out.flags) || !reader.U16(length) || !reader.Take(kCookieLength, cookie))
    return Bad("too short");
  if (reserved != 0) return SkeError{SkeStatus::BadReservedField, "key exchange start payload: reserved field set"};
  if (length != data.size())
    return SkeError{SkeStatus::BadPayloadLength, "key exchange start payload: length field does not match"};
  out.cookie.assign(cookie.begin(), cookie.end());
  for (auto member : kStrings) {
    ByteView text;
    if (!reader.Len16(text)) return Bad("truncated list");
    out.*member = std::string(AsText(text));
  }
  if (!reader.AtEnd()) return Bad("bytes after the last list");
  for (auto member : kStrings)
    if (member != &StartPayload::compression && (out.*member).empty()) return Bad("empty list");
  return std::nullopt;
}

}  // namespace silc::ske
