// SPDX-License-Identifier: Apache-2.0
// MIME entities as channel-message chunks carry them.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"

namespace silc::wire {

// MIME names (fields, types, parameters) compare without regard to letter case.
bool SameMimeName(std::string_view a, std::string_view b);

struct MimeField {
  std::string_view name;
  std::string_view value;
};

// "Name: Value\r\n" per field, in the order real peers write them (by bucket of a case-insensitive string hash,
// fields of one bucket in the order given), each line at most 1023 characters with its CRLF; then "\r\n" if there
// was any field; then the body as it is. Nothing is added or encoded on the way.
Bytes EncodeMime(std::span<const MimeField> fields, ByteView body);
inline Bytes EncodeMime(std::initializer_list<MimeField> fields, ByteView body) {
  return EncodeMime(std::span(fields.begin(), fields.size()), body);
}
inline Bytes EncodeMime(std::initializer_list<MimeField> fields, std::string_view body) {
  return EncodeMime(fields, AsBytes(body));
}

// A received entity. Its fields and body are views into the bytes it was decoded from, which must outlive it:
// decoding copies nothing.
class MimeEntity {
 public:
  // Only CRLF ends a line. Input without any CRLF is all body. Fails for input that starts with CRLF, a header
  // line without ':' and an empty value. The name is kept as written; spaces and tabs after ':' are skipped.
  static Result<MimeEntity> Decode(ByteView data);

  // The first field of that name, compared case-insensitively.
  std::optional<std::string_view> GetField(std::string_view name) const;
  std::vector<MimeField> Fields() const;
  ByteView Body() const { return body_; }

 private:
  std::string_view header_;  // the field lines, each with its CRLF, without the empty line after them
  ByteView body_;
};

}  // namespace silc::wire
