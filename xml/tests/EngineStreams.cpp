#include "xml/tests/EngineStreams.h"

#include <sstream>

#include "xml/Utf8.h"
#include "xml/XmlNesting.h"
#include "xml/XmlNode.h"

namespace Kestrova::testing {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Opens the engine's stream reader, which it keeps for its stream input operator.
class StreamingDocument : public TiXmlDocument {
 public:
  using TiXmlDocument::StreamIn;
};

std::string Place(const TiXmlBase& item) { return std::to_string(item.Row()) + ":" + std::to_string(item.Column()); }

void DumpNode(const TiXmlNode& node, std::string& out) {
  out += std::to_string(node.Type()) + "@" + Place(node) + "[" + node.ValueStr() + "]";
  if (const TiXmlText* text = node.ToText(); text && text->CDATA()) out += "cdata";
  if (const TiXmlDeclaration* declaration = node.ToDeclaration()) {
    out += std::string("v=") + declaration->Version() + " e=" + declaration->Encoding() +
           " s=" + declaration->Standalone();
  }
  if (const TiXmlElement* element = node.ToElement()) {
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
      out += " " + a->NameTStr() + "@" + Place(*a) + "=[" + a->ValueStr() + "]";
    }
  }
  out += "{";
  for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) DumpNode(*child, out);
  out += "}";
}

}  // namespace

std::string EngineStreamedPrefix(std::string_view text) {
  StreamingDocument document;
  std::istringstream in{std::string(text)};
  std::string tag;
  document.StreamIn(&in, &tag);
  return tag;
}

bool ReadXmlThroughStream(const char* text, std::size_t length, TiXmlDocument& document) {
  ClearChildren(document);
  document.ClearError();
  std::string_view view(text, length);
  view = view.substr(0, view.find('\0'));
  if (!IsValidUtf8(view) || !WithinNestingLimit(view)) return false;
  std::istringstream in((view.starts_with(kByteOrderMark) ? "" : std::string(kByteOrderMark)) + std::string(view));
  in >> document;
  return true;
}

std::string WriteXmlThroughStream(const TiXmlNode& node) {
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

std::string Dump(const TiXmlDocument& document) {
  std::string out;
  DumpNode(document, out);
  out += " error=" + std::to_string(document.Error()) + " id=" + std::to_string(document.ErrorId()) + " [" +
         document.ErrorDesc() + "] at " + std::to_string(document.ErrorRow()) + ":" +
         std::to_string(document.ErrorCol());
  return out;
}

}  // namespace Kestrova::testing
