// SPDX-License-Identifier: Apache-2.0
// The default channel name, shared by every instance started in the same working directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "silc/wire/NamePrep.h"

namespace Kestrova {

using silc::wire::kMaxChannelNameBytes;

// "KSS-", the directory, "-main", made acceptable to SILC servers: each character that channel names may not
// hold becomes "_". A name that needed such a change, or is longer than 256 bytes, then keeps its beginning (as
// much as fits) and ends in "-" and 16 hexadecimal digits of the SHA-256 of the whole directory text, then
// "-main". A name needing neither stays as it is.
std::string ChannelNameForDirectory(std::string_view directory);

// The name for the process's working directory; "KSS--main" when the working directory cannot be read.
std::string DefaultChannelName();

}  // namespace Kestrova
