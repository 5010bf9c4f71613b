// SPDX-License-Identifier: Apache-2.0
// The version string exchanged in the key exchange: "SILC-<major>.<minor>-<software version>".
#pragma once

#include <optional>
#include <string_view>

namespace silc::ske {

struct ProtocolVersion {
  int major = 0;
  int minor = 0;
  // The digits run together, as peers compare them: "1.2" is 12, "1.3" is 13.
  int Number() const;
};

// Accepts any text holding "SILC-", then major "." minor, then a "-" somewhere after; nullopt otherwise.
std::optional<ProtocolVersion> ParseVersion(std::string_view text);

}  // namespace silc::ske
