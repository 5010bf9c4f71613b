#include "xml/XmlText.h"

#include <sstream>

#include "xml/Utf8.h"
#include "xml/XmlNesting.h"
#include "xml/XmlNode.h"

namespace Kestrova {

namespace {

// Marks the text as UTF-8 for the engine, which then stores character references above 127 as their UTF-8
// bytes; without it, it would keep only the low byte of each.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string WriteXml(const TiXmlNode& node) {
  std::ostringstream out;
  if (node.Type() != TiXmlNode::TINYXML_DOCUMENT) {
    out << node;
    return out.str();
  }
  for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
    out << *child;
    if (child->ToElement()) break;
  }
  return out.str();
}

// The engine's stream reader never ends on a NUL byte, so the text ends at the first one. Its UTF-8 reading takes
// a lead byte and the bytes after it as one character, even when those are markup: only well-formed UTF-8
// keeps the nesting check exact and the reader inside the text.
bool ReadXml(const char* text, std::size_t length, TiXmlDocument& document) {
  ClearChildren(document);
  document.ClearError();
  std::string_view view(text, length);
  view = view.substr(0, view.find('\0'));
  if (!IsValidUtf8(view) || !WithinNestingLimit(view)) return false;
  std::string input(view.starts_with(kByteOrderMark) ? "" : kByteOrderMark);
  input += view;
  std::istringstream in(std::move(input));
  in >> document;
  return true;
}

}  // namespace Kestrova
