// Chunk text from a remote peer: reading it, copying, rewriting and writing the tree must neither crash nor leak.
#include <cstddef>
#include <cstdint>

#include "ContainerImplementations/Substitution.h"
#include "xml/XmlNode.h"
#include "xml/XmlText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Kestrova;
  auto doc = MakeXml<TiXmlDocument>();
  if (!ReadXml(reinterpret_cast<const char*>(data), size, *doc)) return 0;
  KIXMLNode1* root = NodeFace(doc->RootElement());
  SubstitutePlaceholders(root, SubstitutionMap{{"==X", "==clientID=="}});
  auto copy = MakeXml<TiXmlDocument>();
  NodeFace(copy.get())->InsertEndChild(root ? root : NodeFace(doc.get()));
  WriteXml(*copy);
  return 0;
}
