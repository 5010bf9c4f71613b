#include "DataTransfer_SILC/ChunkText.h"

#include "xml/XmlNode.h"
#include "xml/XmlText.h"

namespace Kestrova {

// An element is written as a document holding only its copy would be. Only the copy is rewritten, and only an
// element is copied: the engine cannot link a copy of a document into another document.
std::string OutgoingChunkText(KIXMLNode1* node, const std::string& ownClientId) {
  const TiXmlNode& source = *EngineNode(node);
  if (!source.ToElement()) return WriteXml(source);
  XmlOwned<TiXmlNode> copy = CloneNode(source);
  SubstitutePlaceholders(NodeFace(copy.get()), {{kClientIdPlaceholder, "==" + ownClientId}});
  return WriteXml(*copy);
}

SubstitutionMap ArrivalMap(const std::string& ownClientId) { return {{"==" + ownClientId, kClientIdPlaceholder}}; }

}  // namespace Kestrova
