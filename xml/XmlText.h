// SPDX-License-Identifier: Apache-2.0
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
// the engine's stream input operator reads them: everything up to the end of the first element. What it reads
// is read as UTF-8 when it is well-formed UTF-8, else byte by byte, as the engine reads text in its legacy
// encoding. The result is false, and the document is left empty, for text nested deeper than kMaxXmlNesting
// elements (xml/XmlNesting.h), for text that the stream reader could not take without failing an assertion
// (xml/XmlStreamEnd.h), and for a first element that the engine cannot read to its end (a fault inside it, such
// as a text that ends inside an attribute). Otherwise the result is true; a fault after the first element, or
// before any element, leaves the nodes built before it and the engine's error state in the document.
bool ReadXml(const char* text, std::size_t length, TiXmlDocument& document);

// False when the engine, parsing into `document`, met a fault inside its first element and so did not read that
// element to its end; true otherwise, also for a document without elements.
bool FirstElementComplete(const TiXmlDocument& document);

}  // namespace Kestrova
