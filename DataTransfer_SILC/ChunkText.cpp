// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/ChunkText.h"

#include <cctype>
#include <string_view>

#include "xml/XmlNode.h"
#include "xml/XmlText.h"
#include "xml/XmlWalk.h"

namespace Kestrova {

namespace {

bool Holds(const std::string& text, std::string_view key) { return text.find(key) != std::string::npos; }

// Whether replacing the placeholder in the written text of `root` gives the text of a rewritten copy. It does
// when the replacement is written as it stands, like the placeholder, and the placeholder can only be found
// where the rewriting looks: no name holds it, no node but elements and text stands in the tree, and no two
// texts stand side by side, whose written texts would run together. Markup around a value never continues the
// placeholder, so no match spans two values.
bool RewritesAsText(TiXmlNode& root, std::string_view replacement) {
  for (char c : replacement) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '=') return false;
  }
  bool rewrites = true;
  ForEachInSubtree(&root, [&](TiXmlNode& node) {
    if (const TiXmlElement* element = node.ToElement()) {
      if (Holds(element->ValueStr(), kClientIdPlaceholder)) rewrites = false;
      for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (Holds(a->NameTStr(), kClientIdPlaceholder)) rewrites = false;
      }
    } else if (!node.ToText() || (node.PreviousSibling() && node.PreviousSibling()->ToText())) {
      rewrites = false;
    }
  });
  return rewrites;
}

}  // namespace

// An element is written as a document holding only its copy would be. Only the copy is rewritten, and only an
// element is copied: the engine cannot link a copy of a document into another document. Where the rewriting of
// the written text gives the same, the tree is written as it is and not copied.
PlaceholderMaps::PlaceholderMaps(const std::string& id)
    : ownClientId(id), departure{{kClientIdPlaceholder, "==" + id}}, arrival{{"==" + id, kClientIdPlaceholder}} {}

std::optional<std::string> OutgoingChunkText(KIXMLNode1* node, const PlaceholderMaps& maps) {
  TiXmlNode* engine = EngineNode(node);
  if (!engine) return std::nullopt;
  TiXmlNode& source = *engine;
  if (!source.ToElement()) return WriteXml(source);
  const SubstitutionMap& map = maps.departure;
  if (RewritesAsText(source, map.begin()->second)) {
    std::string text = WriteXml(source);
    ReplaceAll(text, map);
    return text;
  }
  XmlOwned<TiXmlNode> copy = CloneNode(source);
  SubstitutePlaceholders(NodeFace(copy.get()), map);
  return WriteXml(*copy);
}

}  // namespace Kestrova
