// SPDX-License-Identifier: Apache-2.0
// Texts and names for status codes, key exchange status, commands and packet types.
#pragma once

#include <cstdint>
#include <string_view>

namespace silc::wire {

enum class StatusCode : std::uint8_t {
  Ok = 0,
  ListStart = 1,
  ListItem = 2,
  ListEnd = 3,
  NoSuchNick = 10,
  NoSuchChannel = 11,
  NoSuchServer = 12,
  IncompleteInformation = 13,
  NoRecipient = 14,
  UnknownCommand = 15,
  Wildcards = 16,
  NoClientId = 17,
  NoChannelId = 18,
  NoServerId = 19,
  BadClientId = 20,
  BadChannelId = 21,
  NoSuchClientId = 22,
  NoSuchChannelId = 23,
  NicknameInUse = 24,
  NotOnChannel = 25,
  UserNotOnChannel = 26,
  UserOnChannel = 27,
  NotRegistered = 28,
  NotEnoughParams = 29,
  TooManyParams = 30,
  PermDenied = 31,
  BannedFromServer = 32,
  BadPassword = 33,
  ChannelIsFull = 34,
  NotInvited = 35,
  BannedFromChannel = 36,
  UnknownMode = 37,
  NotYou = 38,
  NoChannelPriv = 39,
  NoChannelFopriv = 40,
  NoServerPriv = 41,
  NoRouterPriv = 42,
  BadNickname = 43,
  BadChannel = 44,
  AuthFailed = 45,
  UnknownAlgorithm = 46,
  NoSuchServerId = 47,
  ResourceLimit = 48,
  NoSuchService = 49,
  NotAuthenticated = 50,
  BadServerId = 51,
  KeyExchangeFailed = 52,
  BadVersion = 53,
  Timedout = 54,
  UnsupportedPublicKey = 55,
  OperationAllowed = 56,
  BadServer = 57,
  BadUsername = 58,
  NoSuchPublicKey = 59,
};

inline bool IsErrorStatus(std::uint8_t status) { return status >= 10; }

// Text of a command status: "" for 0..3, "Unknown status" for values without a text.
std::string_view StatusText(std::uint8_t status);
// Text of a key exchange status (0..18), "Unknown key exchange status" otherwise.
std::string_view SkeStatusText(std::uint32_t status);
// "WHOIS", "JOIN", ...; "PRIVATE RANGE" for 200..254, "RESERVED" for 255, "UNKNOWN" otherwise.
std::string_view CommandName(std::uint8_t command);
// "DISCONNECT", "CHANNEL MESSAGE", ...; "UNKNOWN" for values without a name.
std::string_view PacketTypeName(std::uint8_t type);

}  // namespace silc::wire
