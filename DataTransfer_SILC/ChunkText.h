// The chunk's XML as it travels: the placeholder for the own client identity written out on the way out, and
// turned back on the way in.
#pragma once

#include <string>

#include "ContainerImplementations/Substitution.h"
#include "common/Kestrova.h"

namespace Kestrova {

constexpr const char* kClientIdPlaceholder = "==clientID==";

// The text of a copy of `node` (a node of the library's XML layer, only read) in which "==clientID==" stands as
// "==" and the own client identity. A node that is not an element is written as it is, without substitution: a
// document up to and including its first element, as the chunk text of a document is always written.
std::string OutgoingChunkText(KIXMLNode1* node, const std::string& ownClientId);

// "==" and the own client identity back to "==clientID==".
SubstitutionMap ArrivalMap(const std::string& ownClientId);

}  // namespace Kestrova
