// SPDX-License-Identifier: Apache-2.0
// Text that other people sent, made fit for a terminal.
#pragma once

#include <string>
#include <string_view>

namespace silc::client {

enum class LineEnds { Mask, Keep };

// `text` with every control character that could drive a terminal (colours, window titles, cursor moves)
// replaced by "?": C0 controls other than tab, DEL, and C1 controls written in UTF-8 (U+0080 to U+009F, one "?"
// for the two bytes). Line ends are masked too unless kept. All other bytes stay as they are.
std::string MaskControlCharacters(std::string_view text, LineEnds lineEnds = LineEnds::Mask);

}  // namespace silc::client
