// SPDX-License-Identifier: Apache-2.0
// Argument payloads (u16 length | u8 type | data) as commands, replies and notifies carry them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"

namespace silc::wire {

struct Argument {
  std::uint8_t type = 0;
  ByteView data;
};

// Decoded arguments; the views point into the decoded payload, which must outlive the list.
class ArgumentList {
 public:
  ArgumentList() = default;
  explicit ArgumentList(std::vector<Argument> arguments) : arguments_(std::move(arguments)) {}

  std::size_t Count() const { return arguments_.size(); }
  const std::vector<Argument>& All() const { return arguments_; }
  // The first argument of that type.
  std::optional<ByteView> Get(std::uint8_t type) const;
  bool Has(std::uint8_t type) const { return Get(type).has_value(); }

 private:
  std::vector<Argument> arguments_;
};

// Appends the non-empty arguments and returns how many it wrote (empty ones are left out, as real peers do).
std::size_t AppendArguments(ByteWriter& out, std::span<const Argument> arguments);
// Bytes AppendArguments would write.
std::size_t ArgumentsSize(std::span<const Argument> arguments);
// Exactly count arguments filling the whole view.
Result<ArgumentList> DecodeArguments(ByteView payload, std::size_t count);

}  // namespace silc::wire
