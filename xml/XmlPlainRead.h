// SPDX-License-Identifier: Apache-2.0
// A direct reader for the plain text that chunks nearly always are, which builds the same tree as the engine's
// parser without the engine's character-by-character copying.
#pragma once

#include <cstddef>
#include <string_view>
#include <tinyxml.h>

namespace Kestrova {

enum class PlainReading { kRead, kTooDeep, kNotPlain };

// Builds in `document` (which must be empty, without error) the tree that the engine's parser builds from `text`,
// places of nodes and attributes included, and gives kRead, when `text` is plain: one element whose end is the
// end of the text, on one line of printable ASCII without '&'; element and attribute names of ASCII letters,
// digits and "_-.:"; attributes written name="value" with one or more spaces before each; no comment,
// declaration, character data or other markup. Plain text that opens more than `maxNesting` elements at once
// gives kTooDeep. Any other text, and any text while the engine does not condense white space, gives
// kNotPlain; the engine then reads it. Except with kRead the document is left untouched.
PlainReading ReadPlainXml(std::string_view text, std::size_t maxNesting, TiXmlDocument& document);

}  // namespace Kestrova
