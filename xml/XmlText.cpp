#include "xml/XmlText.h"

#include "xml/Utf8.h"
#include "xml/XmlNesting.h"
#include "xml/XmlNode.h"
#include "xml/XmlPlainRead.h"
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

// The engine stops at its first fault, and every node it begins stays in the tree: a fault inside the first
// element leaves that element the last node of the document.
bool FirstElementComplete(const TiXmlDocument& document) {
  const TiXmlElement* root = document.RootElement();
  return !document.Error() || root == nullptr || root != document.LastChild();
}

// The engine's stream reader never ends on a NUL byte, so the text ends at the first one. The engine's stream
// input operator collects the prefix that StreamedLength measures and parses it; parsing that prefix directly
// gives the same document. Its UTF-8 reading takes a lead byte and the bytes after it as one character, even
// when those are markup, so only well-formed UTF-8 is read as UTF-8; anything else is read byte by byte, and the
// nesting check follows the parser either way.
bool ReadXml(const char* text, std::size_t length, TiXmlDocument& document) {
  ClearChildren(document);
  document.ClearError();
  std::string_view view(text, length);
  view = view.substr(0, view.find('\0'));
  const auto streamed = StreamedLength(view);
  if (!streamed) return false;
  view = view.substr(0, *streamed);
  const bool utf8 = IsValidUtf8(view);
  std::string input;
  input.reserve(kByteOrderMark.size() + view.size());
  if (utf8 && !view.starts_with(kByteOrderMark)) input = kByteOrderMark;
  input += view;
  if (!WithinNestingLimit(input)) return false;
  if (ReadPlainXml(view, document)) return true;
  document.Parse(input.c_str(), nullptr, utf8 ? TIXML_DEFAULT_ENCODING : TIXML_ENCODING_LEGACY);
  if (FirstElementComplete(document)) return true;
  ClearChildren(document);
  document.ClearError();
  return false;
}

}  // namespace Kestrova
