// SPDX-License-Identifier: Apache-2.0
#include "host/ChunkPrinter.h"

#include <string>

#include <kestrova/Xml.h>

namespace Kestrova::host {

bool ChunkPrinter::ReceiveChunk(KIXMLNode1* chunk) {
  if (chunk == nullptr) return false;
  const std::string line = "chunk " + WriteXml(chunk) + "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
  ++received_;
  if (echoTo_ != nullptr) echoTo_->Send(chunk);
  return true;
}

}  // namespace Kestrova::host
