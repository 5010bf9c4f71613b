// SPDX-License-Identifier: Apache-2.0
// Preparation of nicknames and channel names before they are compared, hashed or stored: UTF-8 checked,
// characters that map to nothing removed, case folded, and names holding a prohibited character refused.
// Servers prepare every name they receive; clients use the same rules to make names that servers accept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace silc::wire {

// Nicknames and other identifiers; also refuses ! * , ? @. At most 128 bytes.
std::optional<std::string> PrepareIdentifier(std::string_view text);

// The longest channel name, in bytes; clients of other makes cut longer names to this length.
inline constexpr std::size_t kMaxChannelNameBytes = 256;

// Channel names; at most kMaxChannelNameBytes.
std::optional<std::string> PrepareChannelName(std::string_view text);

// True for a code point that no name may hold: spaces, controls, private use, non-characters, surrogates,
// layout and tag characters, and the symbol blocks.
bool IsProhibitedCharacter(char32_t codePoint);

// `text` with each prohibited character, and each byte that does not belong to a well-formed UTF-8 sequence,
// replaced by "_". Text without either comes back unchanged, byte for byte.
std::string ReplaceProhibitedCharacters(std::string_view text);

}  // namespace silc::wire
