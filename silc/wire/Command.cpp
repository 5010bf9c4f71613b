// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/Command.h"

#include <string>

namespace silc::wire {

Result<Bytes> EncodeCommand(CommandId command, std::uint16_t ident, std::span<const Argument> arguments) {
  if (command == CommandId::None) return Error{"command 0 is not a command"};
  const std::size_t total = 6 + ArgumentsSize(arguments);
  if (total > 0xFFFF) return Error{"command payload longer than 65535 bytes"};
  for (const Argument& argument : arguments)
    if (argument.data.size() > 0xFFFF) return Error{"command argument longer than 65535 bytes"};
  Bytes out;
  out.reserve(total);
  ByteWriter writer(out);
  writer.U16(static_cast<std::uint16_t>(total)).U8(static_cast<std::uint8_t>(command)).U8(0).U16(ident);
  const std::size_t count = AppendArguments(writer, arguments);
  if (count > 255) return Error{"more than 255 command arguments"};
  out[3] = static_cast<std::uint8_t>(count);
  return out;
}

Result<CommandPayload> DecodeCommand(ByteView payload) {
  ByteReader in(payload);
  std::uint16_t length = 0;
  std::uint8_t command = 0, count = 0;
  CommandPayload decoded;
  if (!in.U16(length) || !in.U8(command) || !in.U8(count) || !in.U16(decoded.ident))
    return Error{"truncated command payload"};
  if (length != payload.size())
    return Error{"command payload says " + std::to_string(length) + " bytes, has " +
                 std::to_string(payload.size())};
  if (command == 0) return Error{"command payload with command 0"};
  Result<ArgumentList> arguments = DecodeArguments(in.Rest(), count);
  if (!arguments) return Error{"command payload: " + arguments.ErrorText()};
  decoded.command = static_cast<CommandId>(command);
  decoded.arguments = std::move(*arguments);
  return decoded;
}

Bytes EncodeStatus(CommandStatus status) { return {status.status, status.error}; }

Result<CommandStatus> DecodeStatus(ByteView payload) {
  if (payload.size() != 2) return Error{"status payload of " + std::to_string(payload.size()) + " bytes"};
  if (payload[0] == 0 && payload[1] != 0) return CommandStatus{payload[1], 0};
  return CommandStatus{payload[0], payload[1]};
}

}  // namespace silc::wire
