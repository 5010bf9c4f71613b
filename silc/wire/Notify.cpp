// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/Notify.h"

#include <string>

namespace silc::wire {

Result<Bytes> EncodeNotify(NotifyType type, std::span<const Argument> arguments) {
  const std::size_t total = 5 + ArgumentsSize(arguments);
  if (total > 0xFFFF) return Error{"notify payload longer than 65535 bytes"};
  Bytes out;
  out.reserve(total);
  ByteWriter writer(out);
  writer.U16(static_cast<std::uint16_t>(type)).U16(static_cast<std::uint16_t>(total)).U8(0);
  const std::size_t count = AppendArguments(writer, arguments);
  if (count > 255) return Error{"more than 255 notify arguments"};
  out[4] = static_cast<std::uint8_t>(count);
  return out;
}

Result<NotifyPayload> DecodeNotify(ByteView payload) {
  ByteReader in(payload);
  std::uint16_t type = 0, length = 0;
  std::uint8_t count = 0;
  if (!in.U16(type) || !in.U16(length) || !in.U8(count)) return Error{"truncated notify payload"};
  if (length != payload.size())
    return Error{"notify payload says " + std::to_string(length) + " bytes, has " + std::to_string(payload.size())};
  Result<ArgumentList> arguments = DecodeArguments(in.Rest(), count);
  if (!arguments) return Error{"notify payload: " + arguments.ErrorText()};
  return NotifyPayload{static_cast<NotifyType>(type), std::move(*arguments)};
}

}  // namespace silc::wire
