// SPDX-License-Identifier: Apache-2.0
#include "xml/XmlWalk.h"

namespace Kestrova {

TiXmlNode* NextInSubtree(const TiXmlNode* root, TiXmlNode* node, bool intoChildren) {
  if (intoChildren && node->FirstChild()) return node->FirstChild();
  for (; node != root; node = node->Parent()) {
    if (node->NextSibling()) return node->NextSibling();
  }
  return nullptr;
}

}  // namespace Kestrova
