// SPDX-License-Identifier: Apache-2.0
// Base64 as SILC key files use it.
#pragma once

#include <string>

#include "silc/core/Bytes.h"

namespace silc::keys {

std::string Base64Encode(ByteView data);

// Skips every character outside the alphabet (line ends, spaces) and stops at the first "=".
Bytes Base64Decode(std::string_view text);

}  // namespace silc::keys
