#include "DataTransfer_SILC/ChunkText.h"

#include "xml/XmlNode.h"
#include "xml/XmlText.h"

namespace Kestrova {

std::string OutgoingChunkText(KIXMLNode1* node, const std::string& ownClientId) {
  XmlDocumentPtr document = MakeXml<TiXmlDocument>();
  document->LinkEndChild(CloneNode(*EngineNode(node)).release());
  if (TiXmlElement* root = document->RootElement()) {
    SubstitutePlaceholders(NodeFace(root), {{kClientIdPlaceholder, "==" + ownClientId}});
  }
  return WriteXml(*document);
}

SubstitutionMap ArrivalMap(const std::string& ownClientId) { return {{"==" + ownClientId, kClientIdPlaceholder}}; }

}  // namespace Kestrova
