// Preparation of nicknames and channel names before they are compared, hashed or stored: UTF-8 checked,
// characters that map to nothing removed, case folded, and names holding a prohibited character refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace silc::server {

// Nicknames and other identifiers; also refuses ! * , ? @. At most 128 bytes.
std::optional<std::string> PrepareIdentifier(std::string_view text);

// Channel names; at most 256 bytes.
std::optional<std::string> PrepareChannelName(std::string_view text);

}  // namespace silc::server
