// MIME entities as channel-message chunks carry them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"

namespace silc::wire {

// MIME names (fields, types, parameters) compare without regard to letter case.
bool SameMimeName(std::string_view a, std::string_view b);

class MimeEntity {
 public:
  struct Field {
    std::string name;
    std::string value;
  };

  void AddField(std::string_view name, std::string_view value);
  void SetBody(ByteView body) { body_.assign(body.begin(), body.end()); }
  void SetBody(std::string_view body) { SetBody(AsBytes(body)); }

  // The first field of that name, compared case-insensitively.
  std::optional<std::string_view> GetField(std::string_view name) const;
  ByteView Body() const { return body_; }
  const std::vector<Field>& Fields() const { return fields_; }

  // "Name: Value\r\n" per field, in the order real peers write them (by bucket of a case-insensitive
  // string hash, fields of one bucket in the order added), each line at most 1023 characters with its CRLF;
  // then "\r\n" if there was any field; then the body as it is. Nothing is added or encoded on the way.
  Bytes Encode() const;
  // Only CRLF ends a line. Input without any CRLF is all body. Fails for input that starts with CRLF, a header
  // line without ':' and an empty value. The name is kept as written; spaces and tabs after ':' are skipped.
  static Result<MimeEntity> Decode(ByteView data);

 private:
  std::vector<Field> fields_;
  Bytes body_;
};

}  // namespace silc::wire
