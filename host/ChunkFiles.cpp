// SPDX-License-Identifier: Apache-2.0
#include "host/ChunkFiles.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace Kestrova::host {
namespace {

std::optional<ChunkFileError> AddChunk(const std::string& text, const std::string& where,
                                       std::vector<XmlNodePtr>& chunks) {
  XmlNodePtr document = ReadXml(text);
  if (!document) return ChunkFileError{where + " holds no XML element"};
  chunks.push_back(std::move(document));
  return std::nullopt;
}

std::optional<ChunkFileError> AddLines(std::istream& input, std::vector<XmlNodePtr>& chunks) {
  std::string line;
  for (int number = 1; std::getline(input, line); ++number) {
    if (line.empty()) continue;
    if (auto error = AddChunk(line, "standard input line " + std::to_string(number), chunks)) return error;
  }
  return std::nullopt;
}

std::optional<ChunkFileError> AddFile(const std::string& path, std::vector<XmlNodePtr>& chunks) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return ChunkFileError{"cannot read chunk file " + path};
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return ChunkFileError{"cannot read chunk file " + path};
  return AddChunk(text, "chunk file " + path, chunks);
}

}  // namespace

std::variant<std::vector<XmlNodePtr>, ChunkFileError> LoadChunks(const std::vector<std::string>& files,
                                                                 std::istream& input) {
  std::vector<XmlNodePtr> chunks;
  for (const std::string& file : files) {
    auto error = file == "-" ? AddLines(input, chunks) : AddFile(file, chunks);
    if (error) return *error;
  }
  return chunks;
}

}  // namespace Kestrova::host
