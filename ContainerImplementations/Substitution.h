// SPDX-License-Identifier: Apache-2.0
// The "==clientID==" placeholder rewriting of chunks.
#pragma once

#include <map>
#include <string>

#include "common/Kestrova.h"

namespace Kestrova {

// Key text to replacement text, ordered by unsigned byte-wise comparison of the keys.
using SubstitutionMap = std::map<std::string, std::string>;

void ReplaceAll(std::string& text, const SubstitutionMap& map);

// Rewrites attribute values and text below `node` (an element's attributes before its children, in document
// order); other node kinds and their children are left alone. A null node does nothing.
void SubstitutePlaceholders(KIXMLNode1* node, const SubstitutionMap& map);

}  // namespace Kestrova
