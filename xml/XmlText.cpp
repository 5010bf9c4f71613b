#include "xml/XmlText.h"

#include <sstream>

#include "xml/XmlNesting.h"
#include "xml/XmlNode.h"

namespace Kestrova {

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

bool ReadXml(const char* text, std::size_t length, TiXmlDocument& document) {
  ClearChildren(document);
  document.ClearError();
  const std::string_view view(text, length);
  if (!WithinNestingLimit(view)) return false;
  std::istringstream in{std::string(view)};
  in >> document;
  return true;
}

}  // namespace Kestrova
