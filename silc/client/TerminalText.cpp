// SPDX-License-Identifier: Apache-2.0
#include "silc/client/TerminalText.h"

namespace silc::client {

std::string MaskControlCharacters(std::string_view text, LineEnds lineEnds) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool kept = c == '\t' || (c == '\n' && lineEnds == LineEnds::Keep);
    if ((c < 0x20 && !kept) || c == 0x7F) {
      out += '?';
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      out += '?';
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace silc::client
