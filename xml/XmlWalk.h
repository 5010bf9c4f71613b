// SPDX-License-Identifier: Apache-2.0
// Depth-first walks over engine subtrees without recursion, so that no tree depth can exhaust the stack.
#pragma once

#include <tinyxml.h>

namespace Kestrova {

// The node after `node` in document order, staying inside the subtree of `root`; null at the end. Without
// `intoChildren` the walk passes over the children of `node`.
TiXmlNode* NextInSubtree(const TiXmlNode* root, TiXmlNode* node, bool intoChildren = true);

// Calls visit(node) on `root` and every node below it, in document order. `visit` must not change the links of
// the tree.
template <class Visit>
void ForEachInSubtree(TiXmlNode* root, Visit&& visit) {
  for (TiXmlNode* node = root; node; node = NextInSubtree(root, node)) visit(*node);
}

}  // namespace Kestrova
