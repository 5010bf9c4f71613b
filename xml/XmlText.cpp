#include "xml/XmlText.h"

#include "xml/Utf8.h"
#include "xml/XmlNesting.h"
#include "xml/XmlNode.h"
#include "xml/XmlStreamEnd.h"

namespace Kestrova {

namespace {

// Marks the text as UTF-8 for the engine, which then stores character references above 127 as their UTF-8
// bytes; without it, it would keep only the low byte of each.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

// The engine's stream output operator prints each node with a printer set for stream printing and copies the
// result into the stream; one printer for all the nodes gives the same text without the stream.
std::string WriteXml(const TiXmlNode& node) {
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  if (node.Type() != TiXmlNode::TINYXML_DOCUMENT) {
    node.Accept(&printer);
    return printer.Str();
  }
  for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
    child->Accept(&printer);
    if (child->ToElement()) break;
  }
  return printer.Str();
}

// The engine's stream reader never ends on a NUL byte, so the text ends at the first one. Its UTF-8 reading takes
// a lead byte and the bytes after it as one character, even when those are markup: only well-formed UTF-8
// keeps the nesting check exact and the reader inside the text. The engine's stream input operator collects the
// prefix that StreamedLength measures and parses it; parsing that prefix directly gives the same document.
bool ReadXml(const char* text, std::size_t length, TiXmlDocument& document) {
  ClearChildren(document);
  document.ClearError();
  std::string_view view(text, length);
  view = view.substr(0, view.find('\0'));
  if (!IsValidUtf8(view) || !WithinNestingLimit(view)) return false;
  std::string input;
  input.reserve(kByteOrderMark.size() + view.size());
  if (!view.starts_with(kByteOrderMark)) input = kByteOrderMark;
  input += view;
  const auto streamed = StreamedLength(input);
  if (!streamed) return false;
  input.resize(*streamed);
  document.Parse(input.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  return true;
}

}  // namespace Kestrova
