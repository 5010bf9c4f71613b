// SPDX-License-Identifier: Apache-2.0
// The chunk message: a chunk's XML text as the body of a MIME entity, the payload of one channel message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "silc/core/Bytes.h"

namespace Kestrova {

constexpr std::string_view kChunkContentType = "application/x-kss";
constexpr std::string_view kCompressedChunkContentType = "application/x-kss-zlib";

// "MIME-Version: 1.0", "Content-Type: application/x-kss", "Content-Transfer-Encoding: binary", then the text as
// the body, byte for byte.
silc::Bytes EncodeChunkMessage(std::string_view text);

// What a data message holds: a chunk's text, something that is no chunk message, or a compressed chunk whose
// text would be larger than the largest chunk accepted.
struct DecodedChunk {
  enum class Outcome { Chunk, NotChunk, TooLarge };
  Outcome outcome;
  std::string_view text;  // Chunk: the chunk's text
};

// The chunk text that a data message carries: the body of an "application/x-kss" entity as it is (a view into
// message), or the zlib-inflated body of an "application/x-kss-zlib" one (a view of `inflated`, where it is
// put), which may be at most largestChunk bytes long: inflating stops there. NotChunk for anything else: bytes
// that are no MIME entity, a missing or different Content-Type (compared exactly), a compressed body that does
// not inflate.
DecodedChunk DecodeChunkMessage(silc::ByteView message, std::string& inflated, std::size_t largestChunk);

}  // namespace Kestrova
