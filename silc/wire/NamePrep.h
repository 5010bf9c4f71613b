// SPDX-License-Identifier: Apache-2.0
// Preparation of nicknames and channel names before they are compared, hashed or stored, as SILC servers
// prepare them: UTF-8 checked, then stringprep with the SILC profiles (characters that map to nothing removed,
// case folded, NFKC; refused when a prohibited, symbol or unassigned character is left). So "#\uFF46\uFF4F\uFF4F"
// (fullwidth) and "#foo", or "Stra\u00DFe" and "STRASSE", are one name. Servers prepare every name they receive;
// clients use the same rules to compare names and to make names that servers accept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace silc::wire {

// Nicknames and other identifiers; also refuses ! * , ? @. At most 128 bytes.
std::optional<std::string> PrepareIdentifier(std::string_view text);
inline constexpr std::size_t kMaxIdentifierBytes = 128;

// Whether two names are one identifier as servers compare them: the same bytes, or the same prepared form.
bool SameIdentifier(std::string_view a, std::string_view b);

// The longest channel name, in bytes; clients of other makes cut longer names to this length.
inline constexpr std::size_t kMaxChannelNameBytes = 256;

// Channel names; at most kMaxChannelNameBytes.
std::optional<std::string> PrepareChannelName(std::string_view text);

// `text` with each character that keeps a channel name from preparing (a prohibited, symbol or unassigned
// character, or one that folds to such a character or grows more than servers allow), and each byte that does not
// belong to a well-formed UTF-8 sequence, replaced by "_". Text without either comes back unchanged, byte for byte.
std::string ReplaceProhibitedCharacters(std::string_view text);

}  // namespace silc::wire
