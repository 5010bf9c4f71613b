// SPDX-License-Identifier: Apache-2.0
// Notify payload: u16 type | u16 length (whole payload) | u8 argc | arguments.
#pragma once

#include <cstdint>
#include <span>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"
#include "silc/wire/Arguments.h"

namespace silc::wire {

enum class NotifyType : std::uint16_t {
  None = 0,
  Invite = 1,
  Join = 2,
  Leave = 3,
  Signoff = 4,
  TopicSet = 5,
  NickChange = 6,
  CmodeChange = 7,
  CumodeChange = 8,
  Motd = 9,
  ChannelChange = 10,
  ServerSignoff = 11,
  Kicked = 12,
  Killed = 13,
  UmodeChange = 14,
  Ban = 15,
  Error = 16,
  Watch = 17,
};

struct NotifyPayload {
  NotifyType type = NotifyType::None;  // may hold a value outside the list: callers ignore those
  ArgumentList arguments;
};

// Argument types are given by the caller (they follow the argument's position even when one is left out).
Result<Bytes> EncodeNotify(NotifyType type, std::span<const Argument> arguments);
// Strict: the length field equals the view's length, exactly argc arguments, nothing after.
// argc 0 decodes; receivers that need an argument check for it.
Result<NotifyPayload> DecodeNotify(ByteView payload);

}  // namespace silc::wire
