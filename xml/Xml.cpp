// SPDX-License-Identifier: Apache-2.0
// The hosts' side of the engine: nodes made free-standing and handed out by their faces.
#include "xml/Xml.h"

#include "xml/XmlNode.h"
#include "xml/XmlText.h"

namespace Kestrova {

namespace {

// The face of a new free-standing node; the XmlNodePtr's deleter frees node and face together.
XmlNodePtr Handed(TiXmlNode* node) { return XmlNodePtr(NodeFace(node)); }

}  // namespace

void DeleteNode(KIXMLNode1* node) {
  TiXmlNode* engine = EngineNode(node);
  if (engine && !engine->Parent()) XmlDeleter{}(engine);
}

XmlNodePtr NewXmlDocument() { return Handed(new TiXmlDocument); }

XmlNodePtr NewXmlElement(const char* name) { return name ? Handed(new TiXmlElement(name)) : nullptr; }

XmlNodePtr NewXmlText(const char* text) { return text ? Handed(new TiXmlText(text)) : nullptr; }

XmlNodePtr ReadXml(std::string_view text) {
  XmlDocumentPtr document = MakeXml<TiXmlDocument>();
  if (!ReadXml(text.data(), text.size(), *document) || document->RootElement() == nullptr) return nullptr;
  return Handed(document.release());
}

std::string WriteXml(KIXMLNode1* node) {
  const TiXmlNode* engine = EngineNode(node);
  return engine ? WriteXml(*engine) : std::string();
}

}  // namespace Kestrova
