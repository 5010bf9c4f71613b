// SPDX-License-Identifier: Apache-2.0
#include "xml/tests/EngineStreams.h"

#include <algorithm>
#include <sstream>

#include "xml/Utf8.h"
#include "xml/XmlNesting.h"
#include "xml/XmlNode.h"
#include "xml/XmlStreamEnd.h"
#include "xml/XmlText.h"
#include "xml/XmlWalk.h"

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

// The engine's stream input operator collects the prefix and parses it as UTF-8 when the text begins with a
// byte order mark; text that is not UTF-8 is parsed from the same prefix in the engine's legacy encoding.
bool ReadXmlThroughStream(const char* text, std::size_t length, TiXmlDocument& document) {
  ClearChildren(document);
  document.ClearError();
  std::string_view view(text, length);
  view = view.substr(0, view.find('\0'));
  if (!StreamedLength(view)) return false;  // the engine's reader would fail an assertion
  const std::string prefix = EngineStreamedPrefix(view);
  const bool utf8 = IsValidUtf8(prefix);
  const std::string mark(utf8 && !prefix.starts_with(kByteOrderMark) ? kByteOrderMark : "");
  if (!WithinNestingLimit(mark + prefix)) return false;
  if (utf8) {
    std::istringstream in(mark + std::string(view));
    in >> document;
  } else {
    document.Parse(prefix.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  }
  if (FirstElementComplete(document)) return true;
  ClearChildren(document);
  document.ClearError();
  return false;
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

std::size_t ParsedDepth(std::string_view text, bool* fault) {
  TiXmlDocument document;
  const std::string input(text);
  if (IsValidUtf8(input)) {
    const std::string mark(input.starts_with(kByteOrderMark) ? "" : kByteOrderMark);
    document.Parse((mark + input).c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  } else {
    document.Parse(input.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  }
  if (fault) *fault = document.Error();
  return TreeDepth(document);
}

std::size_t TreeDepth(TiXmlNode& root) {
  std::size_t deepest = 0;
  ForEachInSubtree(&root, [&](TiXmlNode& node) {
    std::size_t depth = 0;
    for (const TiXmlNode* at = &node; at != root.Parent(); at = at->Parent()) {
      depth += at->Type() == TiXmlNode::TINYXML_ELEMENT;
    }
    deepest = std::max(deepest, depth);
  });
  return deepest;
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
