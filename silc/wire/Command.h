// SPDX-License-Identifier: Apache-2.0
// Command and command-reply payloads, and the status payload that every reply carries as argument 1.
#pragma once

#include <cstdint>
#include <span>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"
#include "silc/wire/Arguments.h"

namespace silc::wire {

enum class CommandId : std::uint8_t {
  None = 0,
  Whois = 1,
  Whowas = 2,
  Identify = 3,
  Nick = 4,
  List = 5,
  Topic = 6,
  Invite = 7,
  Quit = 8,
  Kill = 9,
  Info = 10,
  Stats = 11,
  Ping = 12,
  Oper = 13,
  Join = 14,
  Motd = 15,
  Umode = 16,
  Cmode = 17,
  Cumode = 18,
  Kick = 19,
  Ban = 20,
  Detach = 21,
  Watch = 22,
  Silcoper = 23,
  Leave = 24,
  Users = 25,
  Getkey = 26,
  Service = 27,
};

// A decoded command or command reply; the argument views point into the decoded bytes.
struct CommandPayload {
  CommandId command = CommandId::None;
  std::uint16_t ident = 0;
  ArgumentList arguments;
};

// u16 total length | u8 command | u8 argc | u16 ident | arguments. Empty arguments are left out and argc
// counts what is written. Fails for command 0, more than 255 arguments, or more than 65535 bytes in all.
Result<Bytes> EncodeCommand(CommandId command, std::uint16_t ident, std::span<const Argument> arguments);
// Strict: the length field equals the view's length, command is not 0, exactly argc arguments, nothing after.
// A command reply has the same layout.
Result<CommandPayload> DecodeCommand(ByteView payload);

// Status payload: u8 status | u8 error.
struct CommandStatus {
  std::uint8_t status = 0;
  std::uint8_t error = 0;
};
Bytes EncodeStatus(CommandStatus status);
// Exactly two bytes. 00 xx with xx not 0 is an old 16-bit status and reads as status xx.
Result<CommandStatus> DecodeStatus(ByteView payload);

// The next command identifier after previous: a 16-bit counter that skips 0.
inline std::uint16_t NextCommandIdent(std::uint16_t previous) {
  return previous == 0xFFFF ? 1 : static_cast<std::uint16_t>(previous + 1);
}

}  // namespace silc::wire
