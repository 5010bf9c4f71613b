// SPDX-License-Identifier: Apache-2.0
// Where the engine's stream input operator stops reading a text.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace Kestrova {

// The length of the prefix of `text` (a text without NUL bytes) that the engine's stream input operator collects
// before it parses: everything up to and including the end of the first element, with whatever comes before it,
// or up to where that collection gives up; the whole text when it ends first. Nullopt where the collection fails
// an assertion of the engine: character data opened inside a closing tag.
std::optional<std::size_t> StreamedLength(std::string_view text);

}  // namespace Kestrova
