// SPDX-License-Identifier: Apache-2.0
// The Key Exchange Start Payload: flags, cookie, version and the comma-separated algorithm lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "silc/core/Bytes.h"
#include "silc/ske/Status.h"

namespace silc::ske {

namespace flags {
constexpr std::uint8_t kIvIncluded = 0x01;
constexpr std::uint8_t kPfs = 0x02;
constexpr std::uint8_t kMutual = 0x04;
}  // namespace flags

constexpr std::size_t kCookieLength = 16;

struct StartPayload {
  std::uint8_t flags = 0;
  Bytes cookie;  // 16 bytes
  std::string version;
  std::string groups;
  std::string pkcs;
  std::string ciphers;
  std::string hashes;
  std::string hmacs;
  std::string compression;  // may be empty
};

Bytes EncodeStartPayload(const StartPayload& payload);

// Strict: the reserved byte must be 0, the length field must equal the data length, all seven lists must be
// present with nothing after them, and every list but compression must be non-empty.
std::optional<SkeError> DecodeStartPayload(ByteView data, StartPayload& out);

}  // namespace silc::ske
