// SPDX-License-Identifier: Apache-2.0
#include "silc/cli/InputLines.h"

#include <utility>

namespace silc::cli {
namespace {

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where to cut text to at most max bytes: before the character that would cross the limit; at max when the bytes
// there are no UTF-8 characters.
std::size_t CutPoint(const std::string& text, std::size_t max) {
  for (std::size_t cut = max; cut + 4 > max && cut > 0; --cut)
    if (!IsUtf8Continuation(text[cut])) return cut;
  return max;
}

}  // namespace

InputLines::Piece InputLines::Take(std::size_t length, std::size_t skip, bool lineEnds) {
  Piece piece{buffer_.substr(0, length), !midLine_};
  buffer_.erase(0, length + skip);
  midLine_ = !lineEnds;
  if (lineEnds && piece.text.ends_with('\r')) piece.text.pop_back();
  return piece;
}

std::optional<InputLines::Piece> InputLines::Next() {
  const std::size_t end = buffer_.find('\n');
  if (end != std::string::npos && end <= max_) return Take(end, 1, true);
  if (buffer_.size() > max_) return Take(CutPoint(buffer_, max_), 0, false);
  if (ended_ && !buffer_.empty()) return Take(buffer_.size(), 0, true);
  return std::nullopt;
}

}  // namespace silc::cli
