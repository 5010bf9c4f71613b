// SPDX-License-Identifier: Apache-2.0
// MIME entities too large for one channel message, as RFC 2046 message/partial fragments: each fragment is an
// entity of its own with "MIME-Version: 1.0" and "Content-Type: message/partial; id="..."; number=n", the last
// one adding "; total=n"; its body is the next piece of the whole entity's encoding.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"

namespace silc::wire {

// Real peers use printable ids of up to about 60 characters; longer ones are refused.
constexpr std::size_t kMaxPartialIdLength = 64;
// Numbers beyond this are refused before any arithmetic on them.
constexpr std::uint32_t kMaxPartialNumber = 1u << 24;

// The parameters of a message/partial Content-Type.
struct PartialParameters {
  std::string id;
  std::uint32_t number = 0;             // from 1
  std::optional<std::uint32_t> total;   // only on the last fragment
};

struct PartialFragment {
  PartialParameters parameters;
  Bytes piece;  // the fragment's body: a piece of the whole entity's encoding
};

// Reads a Content-Type value. Nullopt when the type is not message/partial (compared case-insensitively);
// an error when it is, but the id is missing, empty, not printable or longer than kMaxPartialIdLength, the
// number is missing or not in 1..kMaxPartialNumber, the total is not in that range, or a parameter is given
// twice. Values may be tokens or quoted strings; unknown parameters are ignored.
Result<std::optional<PartialParameters>> ParsePartialType(std::string_view contentType);

// A data message as a fragment: nullopt when it is no MIME entity of type message/partial, an error when it is
// one whose Content-Type does not parse.
Result<std::optional<PartialFragment>> DecodePartialFragment(ByteView message);

// The fragment as a MIME entity, in the field order real peers write.
Bytes EncodePartialFragment(const PartialParameters& parameters, ByteView piece);

// Cuts one encoded entity into fragments as the room in each message allows: pieces in order, numbered from 1,
// the last one carrying the total.
class PartialCutter {
 public:
  PartialCutter(Bytes entity, std::string id)
      : entity_(std::make_shared<const Bytes>(std::move(entity))), id_(std::move(id)) {}

  bool Done() const { return offset_ == entity_->size() && number_ > 0; }
  // Entity bytes not yet cut.
  std::size_t Remaining() const { return entity_->size() - offset_; }
  // The whole entity, shared with whoever keeps it beyond the cutter.
  const std::shared_ptr<const Bytes>& Entity() const { return entity_; }
  // The next fragment, at most maxMessage bytes long; nullopt when done, when maxMessage leaves no room for a
  // piece after the fragment's header, or once kMaxPartialNumber fragments were cut.
  std::optional<Bytes> Next(std::size_t maxMessage);

 private:
  std::shared_ptr<const Bytes> entity_;
  std::string id_;
  std::size_t offset_ = 0;
  std::uint32_t number_ = 0;  // of the fragment cut last
};

}  // namespace silc::wire
