// SPDX-License-Identifier: Apache-2.0
// Registration and connection-level payloads: NEW_CLIENT, NEW_ID and DISCONNECT.
#pragma once

#include <cstdint>
#include <string_view>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"
#include "silc/wire/Ids.h"

namespace silc::wire {

// NEW_CLIENT: u16 | username | u16 | real name | u16 | nickname. The nickname field is always written
// (00 00 when empty); decoding accepts payloads that end after the real name.
struct NewClientPayload {
  std::string_view username;  // views into the decoded bytes
  std::string_view realName;
  std::string_view nickname;  // empty when absent
};
Result<Bytes> EncodeNewClient(std::string_view username, std::string_view realName, std::string_view nickname);
// The username must not be empty; nothing may follow the nickname field.
Result<NewClientPayload> DecodeNewClient(ByteView payload);

// NEW_ID: one ID payload.
inline Bytes EncodeNewId(const Id& id) { return EncodeIdPayload(id); }
inline Result<Id> DecodeNewId(ByteView payload) { return DecodeIdPayload(payload); }

// DISCONNECT: u8 status | message (UTF-8, no length, no NUL, may be empty).
struct DisconnectPayload {
  std::uint8_t status = 0;
  std::string_view message;
};
Bytes EncodeDisconnect(std::uint8_t status, std::string_view message);
Result<DisconnectPayload> DecodeDisconnect(ByteView payload);

}  // namespace silc::wire
