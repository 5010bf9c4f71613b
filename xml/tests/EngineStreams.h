// SPDX-License-Identifier: Apache-2.0
// The engine's own stream operators as a reference for the text form: the reader and writer of xml/XmlText.h
// must give exactly what these give, and the dump shows every difference between two documents.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <tinyxml.h>

namespace Kestrova::testing {

// What the engine's stream reader collects from `text` before its parser runs.
std::string EngineStreamedPrefix(std::string_view text);

// ReadXml through the engine's stream input operator: the same checks, then `std::istream >> document` for UTF-8,
// the engine's stream reader and its parser in the legacy encoding for other text.
bool ReadXmlThroughStream(const char* text, std::size_t length, TiXmlDocument& document);

// WriteXml through the engine's stream output operator.
std::string WriteXmlThroughStream(const TiXmlNode& node);

// The depth of the tree the engine's parser builds from `text`, read as ReadXml reads it: as UTF-8 (marked so)
// when it is well-formed UTF-8, else in the legacy encoding. Every element the parser opens stays in the tree,
// so this is also the depth it reached; `fault` tells whether it stopped at a fault.
std::size_t ParsedDepth(std::string_view text, bool* fault = nullptr);

// The most elements that stand in one another in the subtree of `root`, itself included; measured without
// recursion.
std::size_t TreeDepth(TiXmlNode& root);

// Every node of `document` with its kind, place, value, attributes and CDATA mark, then the error state.
std::string Dump(const TiXmlDocument& document);

}  // namespace Kestrova::testing
