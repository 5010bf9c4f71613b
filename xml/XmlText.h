// The text form of engine trees, as chunks travel on the wire.
#pragma once

#include <cstddef>
#include <string>
#include <tinyxml.h>

namespace Kestrova {

// Writes `node` with the engine's stream output operator: no declaration added, no indentation, no line breaks.
// A document is written up to and including its first element; nothing after the root element is written.
std::string WriteXml(const TiXmlNode& node);

// Replaces the content of `document` by the first `length` bytes of `text` (or those before a NUL byte), read as
// UTF-8 exactly as the engine's stream input operator reads them: everything up to the end of the first element.
// Text that is not well-formed UTF-8, or nested deeper than kMaxXmlNesting elements (xml/XmlNesting.h), or that
// the stream reader could not take without failing an assertion (xml/XmlStreamEnd.h), is refused before the
// engine sees it: the document is left empty and the result is false. Otherwise the result is true; malformed
// XML leaves the nodes built before the fault and the engine's error state in the document.
bool ReadXml(const char* text, std::size_t length, TiXmlDocument& document);

}  // namespace Kestrova
