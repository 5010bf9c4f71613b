// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/Ids.h"

#include <algorithm>

namespace silc::wire {

std::optional<Id> Id::Make(IdType type, ByteView raw) {
  if (raw.size() > kMaxIdLength || (type == IdType::None) != raw.empty()) return std::nullopt;
  Id id;
  id.type_ = type;
  id.length_ = static_cast<std::uint8_t>(raw.size());
  std::copy(raw.begin(), raw.end(), id.bytes_.begin());
  return id;
}

bool operator==(const Id& a, const Id& b) {
  return a.type_ == b.type_ && std::ranges::equal(a.Raw(), b.Raw());
}

bool operator<(const Id& a, const Id& b) {
  if (a.type_ != b.type_) return a.type_ < b.type_;
  return std::ranges::lexicographical_compare(a.Raw(), b.Raw());
}

void AppendIdPayload(ByteWriter& out, const Id& id) {
  out.U16(static_cast<std::uint16_t>(id.Type())).Len16(id.Raw());
}

ByteView ServerAddressOf(const ClientId& id) {
  constexpr std::size_t kRandomAndHash = 1 + 11;
  const ByteView raw = id.Raw();
  return raw.size() > kRandomAndHash ? raw.first(raw.size() - kRandomAndHash) : ByteView{};
}

Bytes EncodeIdPayload(const Id& id) {
  Bytes out;
  out.reserve(4 + id.Length());
  ByteWriter writer(out);
  AppendIdPayload(writer, id);
  return out;
}

Result<Id> ReadIdPayload(ByteReader& in) {
  std::uint16_t type = 0;
  ByteView raw;
  if (!in.U16(type) || !in.Len16(raw)) return Error{"truncated ID payload"};
  if (type < 1 || type > 3) return Error{"ID payload of unknown type " + std::to_string(type)};
  if (raw.empty() || raw.size() > kMaxIdLength)
    return Error{"ID payload with a " + std::to_string(raw.size()) + "-byte ID"};
  return *Id::Make(static_cast<IdType>(type), raw);
}

Result<Id> DecodeIdPayload(ByteView payload) {
  ByteReader in(payload);
  Result<Id> id = ReadIdPayload(in);
  if (id && !in.AtEnd()) return Error{"trailing bytes after ID payload"};
  return id;
}

Result<std::vector<Id>> DecodeIdPayloadList(ByteView payload, std::size_t count) {
  // Each ID payload takes at least 5 bytes: a count beyond that cannot be honest.
  if (count > payload.size() / 5) return Error{"ID list shorter than its count"};
  std::vector<Id> ids;
  ids.reserve(count);
  ByteReader in(payload);
  for (std::size_t i = 0; i < count; ++i) {
    Result<Id> id = ReadIdPayload(in);
    if (!id) return id.TakeError();
    ids.push_back(*id);
  }
  if (!in.AtEnd()) return Error{"trailing bytes after ID list"};
  return ids;
}

}  // namespace silc::wire
