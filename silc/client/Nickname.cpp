// SPDX-License-Identifier: Apache-2.0
#include "silc/client/Nickname.h"

#include <algorithm>

#include "silc/core/Random.h"
#include "silc/wire/NamePrep.h"
#include "silc/wire/Names.h"

namespace silc::client {
namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes a UTF-8 sequence takes, by its first byte.
std::size_t SequenceLength(char first) {
  const auto byte = static_cast<unsigned char>(first);
  return byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
}

// Where the last character of text starts.
std::size_t LastCharacter(const std::string& text) {
  std::size_t at = text.size() - 1;
  while (at > 0 && IsContinuation(text[at])) --at;
  return at;
}

}  // namespace

bool MeansNicknameFull(std::uint8_t status) {
  return status == static_cast<std::uint8_t>(wire::StatusCode::BadNickname) ||
         status == static_cast<std::uint8_t>(wire::StatusCode::NicknameInUse);
}

std::string NicknameWithSuffix(std::string_view nickname, std::uint8_t draw) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string suffix = {'-', kHex[draw >> 4], kHex[draw & 0xF]};
  std::string base(nickname.substr(0, std::min(nickname.size(), wire::kMaxIdentifierBytes - suffix.size())));
  // A character the cut went through goes whole; then characters come off the end while the whole is no name
  // servers take (preparing it may lengthen it).
  if (!base.empty() && base.size() - LastCharacter(base) < SequenceLength(base[LastCharacter(base)]))
    base.erase(LastCharacter(base));
  while (!base.empty() && !wire::PrepareIdentifier(base + suffix)) base.erase(LastCharacter(base));
  return base + suffix;
}

std::string AnotherNickname(std::string_view nickname) {
  std::uint8_t draw = 0;
  RandomFill(std::span(&draw, 1));
  return NicknameWithSuffix(nickname, draw);
}

}  // namespace silc::client
