// SPDX-License-Identifier: Apache-2.0
// The owner identifier carried inside a SILC public key: "UN=user, HN=host, RN=real name, ...".
#pragma once

#include <string>
#include <string_view>

#include "silc/core/Result.h"

namespace silc::keys {

struct Identifier {
  std::string userName;      // UN, required
  std::string hostName;      // HN, required
  std::string realName;      // RN
  std::string email;         // E
  std::string organization;  // O
  std::string country;       // C
  std::string version;       // V, one digit; empty means a version 1 key, the kind real networks use

  // Fields in the fixed order UN, HN, RN, E, O, C, V, separated by ", "; empty fields are left out. A comma in a
  // value is written as "\," so that the value survives a decode.
  std::string Encode() const;

  // Splits on unescaped commas, ignores leading spaces of each field, and takes the value after the first "=".
  // Fails without both UN and HN, which makes a key unusable.
  static Result<Identifier> Decode(std::string_view text);
};

// The identifier a new key pair gets unless the application gives its own, in the form other SILC software
// gives its keys: "UN=user, HN=host, RN=real name, E=user@host".
Identifier DefaultIdentifier(std::string_view userName, std::string_view hostName, std::string_view realName);

}  // namespace silc::keys
