// Which characters SILC servers refuse in channel names (the channel-name preparation profile: spaces,
// controls, private-use and non-characters, surrogates, formatting and tagging characters, and symbols).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Kestrova {

// True for a code point that no channel name may hold.
bool IsProhibitedInChannelName(std::uint32_t codePoint);

// `text` with each prohibited character, and each byte that does not belong to a well-formed UTF-8 sequence,
// replaced by "_". Text without either comes back unchanged, byte for byte.
std::string ReplaceProhibitedCharacters(std::string_view text);

}  // namespace Kestrova
