// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/Names.h"

#include <array>

namespace silc::wire {
namespace {

// Texts of status codes 10..59.
constexpr std::array<std::string_view, 50> kStatusTexts = {
    "There was no such nickname",
    "There was no such channel",
    "There was no such server",
    "Incomplete registration information",
    "No recipient given",
    "Unknown command",
    "Wilcrads not allowed",
    "No Client ID given",
    "No Channel ID given",
    "No Server ID given",
    "Bad Client ID",
    "Bad Channel ID",
    "There is no such client",
    "There is no such channel",
    "Nickname already exists",
    "You are not on that channel",
    "They are not on the channel",
    "User already on the channel",
    "You have not registered",
    "Not enough parameters",
    "Too many parameters",
    "Permission denied",
    "You are not allowed to connect",
    "Cannot join channel. Incorrect password",
    "Cannot join channel. Channel is full",
    "Cannot join channel. You have not been invited",
    "Cannot join channel. You have been banned",
    "Unknown mode",
    "Cannot change mode for other users",
    "Permission denied. You are not channel operator",
    "Permission denied. You are not channel founder",
    "Permission denied. You are not server operator",
    "Permission denied. You are not SILC operator",
    "Bad nickname",
    "Bad channel name",
    "Authentication failed",
    "Unsupported algorithm",
    "No such Server ID",
    "No more free resources",
    "Service doesn't exist",
    "You have not been authenticated",
    "Server ID is not valid",
    "Key exchange failed",
    "Bad version",
    "Service timed out",
    "Unsupported public key type",
    "Operation is not allowed",
    "Bad server name",
    "Bad user name",
    "Unknown public key",
};

constexpr std::array<std::string_view, 19> kSkeStatusTexts = {
    "Ok",
    "Unexpected error occurred",
    "Bad payload in packet",
    "Unsupported group",
    "Unsupported cipher",
    "Unsupported PKCS",
    "Unsupported hash function",
    "Unsupported HMAC",
    "Public key not accepted",
    "Incorrect signature",
    "Bad or unsupported version",
    "Invalid cookie",
    "Remote did not provide public key",
    "Bad reserved field in packet",
    "Bad payload length in packet",
    "Error computing signature",
    "System out of memory",
    "Key exchange timeout",
    "Key exchange timeout",
};

constexpr std::array<std::string_view, 28> kCommandNames = {
    "NONE",  "WHOIS", "WHOWAS", "IDENTIFY", "NICK",  "LIST",  "TOPIC",  "INVITE", "QUIT",     "KILL",
    "INFO",  "STATS", "PING",   "OPER",     "JOIN",  "MOTD",  "UMODE",  "CMODE",  "CUMODE",   "KICK",
    "BAN",   "DETACH", "WATCH", "SILCOPER", "LEAVE", "USERS", "GETKEY", "SERVICE",
};

// Names of packet types 1..28.
constexpr std::array<std::string_view, 28> kPacketTypeNames = {
    "DISCONNECT",
    "SUCCESS",
    "FAILURE",
    "REJECT",
    "NOTIFY",
    "ERROR",
    "CHANNEL MESSAGE",
    "CHANNEL KEY",
    "PRIVATE MESSAGE",
    "PRIVATE MESSAGE KEY",
    "COMMAND",
    "COMMAND REPLY",
    "KEY EXCHANGE",
    "KEY EXCHANGE 1",
    "KEY EXCHANGE 2",
    "CONNECTION AUTH REQUEST",
    "CONNECTION AUTH",
    "NEW ID",
    "NEW CLIENT",
    "NEW SERVER",
    "NEW CHANNEL",
    "REKEY",
    "REKEY_DONE",
    "HEARTBEAT",
    "KEY AGREEMENT",
    "RESUME ROUTER",
    "FTP",
    "RESUME CLIENT",
};

}  // namespace

std::string_view StatusText(std::uint8_t status) {
  if (status <= 3) return "";
  if (status >= 10 && status - 10u < kStatusTexts.size()) return kStatusTexts[status - 10u];
  return "Unknown status";
}

std::string_view SkeStatusText(std::uint32_t status) {
  if (status < kSkeStatusTexts.size()) return kSkeStatusTexts[status];
  return "Unknown key exchange status";
}

std::string_view CommandName(std::uint8_t command) {
  if (command < kCommandNames.size()) return kCommandNames[command];
  if (command == 255) return "RESERVED";
  if (command >= 200) return "PRIVATE RANGE";
  return "UNKNOWN";
}

std::string_view PacketTypeName(std::uint8_t type) {
  if (type >= 1 && type - 1u < kPacketTypeNames.size()) return kPacketTypeNames[type - 1u];
  return "UNKNOWN";
}

}  // namespace silc::wire
