// The nesting limit for XML text from outside.
//
// The engine reads, copies, writes and deletes trees recursively, one stack frame per level. On a 64 KiB thread
// stack it survives about 250 levels (bench/xml/xml_nesting_depth measures it), so text nested deeper than
// kMaxXmlNesting elements is refused before any of that runs.
#pragma once

#include <cstddef>
#include <string_view>

namespace Kestrova {

inline constexpr std::size_t kMaxXmlNesting = 100;

// True when no reading of `text` by the engine can open more than `limit` elements at once; checked in one pass
// without recursion. Text that the engine's two readers would tokenize differently is refused too: a '<' inside
// a tag, a '>' inside quotes within a tag (the engine's own writer produces neither), or a comment beginning
// "<!-->".
bool WithinNestingLimit(std::string_view text, std::size_t limit = kMaxXmlNesting);

}  // namespace Kestrova
