// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/Arguments.h"

#include <string>

namespace silc::wire {

std::optional<ByteView> ArgumentList::Get(std::uint8_t type) const {
  for (const Argument& argument : arguments_)
    if (argument.type == type) return argument.data;
  return std::nullopt;
}

std::size_t AppendArguments(ByteWriter& out, std::span<const Argument> arguments) {
  std::size_t written = 0;
  for (const Argument& argument : arguments) {
    if (argument.data.empty()) continue;
    out.U16(static_cast<std::uint16_t>(argument.data.size())).U8(argument.type).Raw(argument.data);
    ++written;
  }
  return written;
}

std::size_t ArgumentsSize(std::span<const Argument> arguments) {
  std::size_t size = 0;
  for (const Argument& argument : arguments)
    if (!argument.data.empty()) size += 3 + argument.data.size();
  return size;
}

Result<ArgumentList> DecodeArguments(ByteView payload, std::size_t count) {
  // Each argument takes at least 3 bytes: a count beyond that cannot be honest.
  if (count > payload.size() / 3) return Error{"fewer arguments than announced"};
  std::vector<Argument> arguments;
  arguments.reserve(count);
  ByteReader in(payload);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t length = 0;
    Argument argument;
    if (!in.U16(length) || !in.U8(argument.type) || !in.Take(length, argument.data))
      return Error{"argument " + std::to_string(i + 1) + " runs past the payload"};
    arguments.push_back(argument);
  }
  if (!in.AtEnd()) return Error{"trailing bytes after the arguments"};
  return ArgumentList(std::move(arguments));
}

}  // namespace silc::wire
