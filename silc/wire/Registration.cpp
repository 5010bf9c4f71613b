// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/Registration.h"

namespace silc::wire {

Result<Bytes> EncodeNewClient(std::string_view username, std::string_view realName, std::string_view nickname) {
  if (username.empty()) return Error{"NEW_CLIENT needs a username"};
  if (username.size() > 0xFFFF || realName.size() > 0xFFFF || nickname.size() > 0xFFFF)
    return Error{"NEW_CLIENT field longer than 65535 bytes"};
  Bytes out;
  out.reserve(6 + username.size() + realName.size() + nickname.size());
  ByteWriter(out).Len16(username).Len16(realName).Len16(nickname);
  return out;
}

Result<NewClientPayload> DecodeNewClient(ByteView payload) {
  ByteReader in(payload);
  ByteView username, realName, nickname;
  if (!in.Len16(username) || !in.Len16(realName)) return Error{"truncated NEW_CLIENT payload"};
  if (!in.AtEnd() && !in.Len16(nickname)) return Error{"truncated nickname in NEW_CLIENT payload"};
  if (!in.AtEnd()) return Error{"trailing bytes after NEW_CLIENT payload"};
  if (username.empty()) return Error{"NEW_CLIENT without username"};
  return NewClientPayload{AsText(username), AsText(realName), AsText(nickname)};
}

Bytes EncodeDisconnect(std::uint8_t status, std::string_view message) {
  Bytes out;
  out.reserve(1 + message.size());
  ByteWriter(out).U8(status).Raw(message);
  return out;
}

Result<DisconnectPayload> DecodeDisconnect(ByteView payload) {
  if (payload.empty()) return Error{"empty DISCONNECT payload"};
  return DisconnectPayload{payload[0], AsText(payload.subspan(1))};
}

}  // namespace silc::wire
