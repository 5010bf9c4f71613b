// SPDX-License-Identifier: Apache-2.0
#include "ContainerImplementations/Substitution.h"

#include "xml/XmlNode.h"
#include "xml/XmlWalk.h"

namespace Kestrova {

// Each search resumes after the replacement just inserted, so a replacement that contains its own key cannot
// make the rewriting endless, and text that an earlier replacement produced is not rewritten again. An empty key
// stands for nothing and replaces nothing.
void ReplaceAll(std::string& text, const SubstitutionMap& map) {
  for (const auto& [key, replacement] : map) {
    if (key.empty()) continue;
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + replacement.size())) {
      text.replace(at, key.size(), replacement);
    }
  }
}

namespace {

// Values in which no key occurs stay as they are, without being copied out and back.
bool HoldsKey(const std::string& text, const SubstitutionMap& map) {
  for (const auto& [key, replacement] : map) {
    if (!key.empty() && text.find(key) != std::string::npos) return true;
  }
  return false;
}

void Rewrite(TiXmlNode& node, const SubstitutionMap& map) {
  std::string value;
  if (TiXmlElement* element = node.ToElement()) {
    for (TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
      if (!HoldsKey(attribute->ValueStr(), map)) continue;
      value = attribute->ValueStr();
      ReplaceAll(value, map);
      attribute->SetValue(value);
    }
  } else if (node.ToText() && HoldsKey(node.ValueStr(), map)) {
    value = node.ValueStr();
    ReplaceAll(value, map);
    node.SetValue(value);
  }
}

}  // namespace

// Walks in document order without recursion, entering the children of elements only.
void SubstitutePlaceholders(KIXMLNode1* node, const SubstitutionMap& map) {
  TiXmlNode* start = EngineNode(node);
  for (TiXmlNode* each = start; each; each = NextInSubtree(start, each, each->ToElement() != nullptr)) {
    Rewrite(*each, map);
  }
}

}  // namespace Kestrova
