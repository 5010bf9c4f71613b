// SPDX-License-Identifier: Apache-2.0
// Another name to register under when every client ID of a nickname is in use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace silc::client {

// Other names tried, one registration each, before a full nickname counts as a failure.
inline constexpr unsigned kMaxOtherNicknames = 8;

// Whether a server's status for a registration or a NICK means that every client ID of the nickname is in use (a
// client ID leaves one byte to tell the clients of one nickname apart): silcd says BAD_NICKNAME (a nickname it
// cannot prepare gets INCOMPLETE_INFORMATION), and the local server likewise; NICKNAME_IN_USE says what it means.
bool MeansNicknameFull(std::uint8_t status);

// nickname with "-" and two hexadecimal digits of draw: a name of its own, with client IDs of its own, that
// servers accept whenever they accept nickname; nickname is cut at a character's end where the whole would be
// longer than servers take.
std::string NicknameWithSuffix(std::string_view nickname, std::uint8_t draw);
// The same with a random draw.
std::string AnotherNickname(std::string_view nickname);

}  // namespace silc::client
