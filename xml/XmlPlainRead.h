// A direct reader for the plain text that chunks nearly always are, which builds the same tree as the engine's
// parser without the engine's character-by-character copying.
#pragma once

#include <string_view>
#include <tinyxml.h>

namespace Kestrova {

// Builds in `document` (which must be empty, without error) the tree that the engine's parser builds from `text`,
// places of nodes and attributes included, and returns true, when `text` is plain: one element whose end is the
// end of the text, on one line of printable ASCII without '&'; element and attribute names of ASCII letters,
// digits and "_-.:"; attributes written name="value" with single or more spaces before each; no comment,
// declaration, character data or other markup. Returns false, leaving the document untouched, for any other
// text, and whenever the engine does not condense white space; the engine then reads it.
bool ReadPlainXml(std::string_view text, TiXmlDocument& document);

}  // namespace Kestrova
