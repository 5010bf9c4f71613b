// SPDX-License-Identifier: Apache-2.0
// SILC IDs: a type and opaque raw bytes (at most 28), and the ID payload that carries one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"

namespace silc::wire {

enum class IdType : std::uint8_t { None = 0, Server = 1, Client = 2, Channel = 3 };

constexpr std::size_t kMaxIdLength = 28;

// An ID of any type, or no ID (type None, empty). Value type without allocation.
class Id {
 public:
  Id() = default;
  // nullopt when raw is longer than 28 bytes, or when type None comes with bytes or another type without.
  static std::optional<Id> Make(IdType type, ByteView raw);

  IdType Type() const { return type_; }
  ByteView Raw() const { return {bytes_.data(), length_}; }
  std::size_t Length() const { return length_; }
  bool Empty() const { return type_ == IdType::None; }

  friend bool operator==(const Id& a, const Id& b);
  friend bool operator<(const Id& a, const Id& b);

 private:
  IdType type_ = IdType::None;
  std::uint8_t length_ = 0;
  std::array<std::uint8_t, kMaxIdLength> bytes_{};
};

// An ID known to be of one type (client, server or channel).
template <IdType kType>
class TypedId {
 public:
  TypedId() = default;
  static std::optional<TypedId> FromRaw(ByteView raw) { return From(Id::Make(kType, raw)); }
  static std::optional<TypedId> From(const std::optional<Id>& id) {
    if (!id || id->Type() != kType) return std::nullopt;
    TypedId typed;
    typed.id_ = *id;
    return typed;
  }
  const Id& AsId() const { return id_; }
  ByteView Raw() const { return id_.Raw(); }
  bool Valid() const { return id_.Type() == kType; }

  friend bool operator==(const TypedId& a, const TypedId& b) { return a.id_ == b.id_; }
  friend bool operator<(const TypedId& a, const TypedId& b) { return a.id_ < b.id_; }

 private:
  Id id_;
};

using ClientId = TypedId<IdType::Client>;
using ServerId = TypedId<IdType::Server>;
using ChannelId = TypedId<IdType::Channel>;

// The IP address of the server that gave a client ID (4 bytes for IPv4, 16 for IPv6): what comes before its random
// byte and the 11 bytes of its nickname's hash. Empty for an ID too short to hold one.
ByteView ServerAddressOf(const ClientId& id);

// ID payload: u16 type | u16 length | raw ID.
Bytes EncodeIdPayload(const Id& id);
void AppendIdPayload(ByteWriter& out, const Id& id);
// The whole view must be exactly one ID payload of type 1..3 with 1..28 bytes.
Result<Id> DecodeIdPayload(ByteView payload);
// Reads one ID payload from the reader (for lists of concatenated ID payloads).
Result<Id> ReadIdPayload(ByteReader& in);
// Exactly count concatenated ID payloads, nothing after them.
Result<std::vector<Id>> DecodeIdPayloadList(ByteView payload, std::size_t count);

}  // namespace silc::wire
