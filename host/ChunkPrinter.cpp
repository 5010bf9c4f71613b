// SPDX-License-Identifier: Apache-2.0
#include "host/ChunkPrinter.h"

#include <string>

#include "xml/XmlNode.h"
#include "xml/XmlText.h"

namespace Kestrova::host {

bool ChunkPrinter::ReceiveChunk(KIXMLNode1* chunk) {
  const TiXmlNode* node = EngineNode(chunk);
  if (node == nullptr) return false;
  const std::string line = "chunk " + WriteXml(*node) + "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
  ++received_;
  if (echoTo_ != nullptr) echoTo_->Send(chunk);
  return true;
}

}  // namespace Kestrova::host
