// SPDX-License-Identifier: Apache-2.0
// Settings files: one `key = value` per line, blank lines and lines starting with '#' ignored. The reader only
// splits lines; what a key means is for its caller.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "silc/core/Result.h"

namespace silc::server {

struct ConfigEntry {
  std::string key;    // letters, digits and '-'
  std::string value;  // the rest of the line after '=', without surrounding blanks; may be empty or hold '#'
  std::size_t line;   // counted from 1
};

// Splits `text`; a line that is neither blank, a comment nor `key = value` gives an error that starts with
// "PATH:LINE: ", `path` being only the name used in it.
Result<std::vector<ConfigEntry>> ParseConfigText(std::string_view text, const std::string& path);

// Reads the file at `path` and splits it as above.
Result<std::vector<ConfigEntry>> ReadConfigFile(const std::string& path);

}  // namespace silc::server
