// SPDX-License-Identifier: Apache-2.0
// Strict UTF-8 validation of text from outside.
#pragma once

#include <string_view>

namespace Kestrova {

// True when `text` is well-formed UTF-8: no stray continuation bytes, no truncated or overlong sequences, no
// surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

}  // namespace Kestrova
