// SPDX-License-Identifier: Apache-2.0
// The chunk's XML as it travels: the placeholder for the own client identity written out on the way out, and
// turned back on the way in.
#pragma once

#include <optional>
#include <string>

#include "ContainerImplementations/Substitution.h"
#include "common/Kestrova.h"

namespace Kestrova {

constexpr const char* kClientIdPlaceholder = "==clientID==";

// The placeholder's two rewritings for one own client identity: on the way out "==clientID==" to "==" and the
// identity, on the way in back to "==clientID==".
struct PlaceholderMaps {
  explicit PlaceholderMaps(const std::string& id);
  std::string ownClientId;
  SubstitutionMap departure, arrival;
};

// The text of a copy of `node` (only read) rewritten by maps.departure. A node that is not an element is written
// as it is, without substitution: a document up to and including its first element, as the chunk text of a
// document is always written. Nothing for a node that is not one of the library's XML nodes (a host's own
// KIXMLNode1), which is never touched.
std::optional<std::string> OutgoingChunkText(KIXMLNode1* node, const PlaceholderMaps& maps);

}  // namespace Kestrova
