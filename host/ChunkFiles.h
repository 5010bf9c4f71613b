// SPDX-License-Identifier: Apache-2.0
// The chunks kss-host sends: read from files, or one per line of standard input.
#pragma once

#include <istream>
#include <string>
#include <variant>
#include <vector>

#include <kestrova/Xml.h>

namespace Kestrova::host {

struct ChunkFileError {
  std::string message;
};

// One document per file, each holding the file's XML; "-" gives one document per non-empty line of `input`.
// Fails with a message for a file that cannot be read or whose text holds no element.
std::variant<std::vector<XmlNodePtr>, ChunkFileError> LoadChunks(const std::vector<std::string>& files,
                                                                 std::istream& input);

}  // namespace Kestrova::host
