// SPDX-License-Identifier: Apache-2.0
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

// True when the engine's parser, reading `text` (up to a NUL byte) as ReadXml has it read, opens no more than
// `limit` elements at once: as UTF-8 when the text is well-formed UTF-8, else byte by byte. Checked in one pass
// without recursion; quoted attribute values, comments, character data, processing instructions and the XML
// declaration hide what they hold exactly as they do from the parser.
bool WithinNestingLimit(std::string_view text, std::size_t limit = kMaxXmlNesting);

// The same for a text without NUL bytes whose reading is known: `utf8` tells whether it is well-formed UTF-8.
bool WithinNestingLimit(std::string_view text, std::size_t limit, bool utf8);

}  // namespace Kestrova
