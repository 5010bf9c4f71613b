// SPDX-License-Identifier: Apache-2.0
// The component's diagnostic and chat lines: each written whole, with one call, to the stream it belongs to.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Kestrova {

// Writes the concatenation of `parts` and a line end to `stream`, bytes exactly as given.
void WriteLine(std::FILE* stream, std::initializer_list<std::string_view> parts);

// What stands for a sender or member whose nickname the client does not know.
constexpr std::string_view kUnknownNickname = "(unknown)";

inline std::string_view NicknameOrUnknown(std::string_view nickname) {
  return nickname.empty() ? kUnknownNickname : nickname;
}

// A peer's nickname as a line shows it: NicknameOrUnknown with its control characters masked.
std::string ShownNickname(std::string_view nickname);

// tag, "<", the nickname, "> " and the text on standard output, as one line: the peer's nickname and text with
// their control characters masked, so that nothing a peer sends acts on the terminal.
void WriteChatLine(std::string_view tag, std::string_view nickname, std::string_view text);

}  // namespace Kestrova
