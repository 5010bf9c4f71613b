// SPDX-License-Identifier: Apache-2.0
// Key exchange status codes, their texts, and the form they take on the wire.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace silc::ske {

enum class SkeStatus : std::uint32_t {
  Ok = 0,
  Error = 1,
  BadPayload = 2,
  UnsupportedGroup = 3,
  UnsupportedCipher = 4,
  UnsupportedPkcs = 5,
  UnsupportedHash = 6,
  UnsupportedHmac = 7,
  UnsupportedPublicKey = 8,
  IncorrectSignature = 9,
  BadVersion = 10,
  InvalidCookie = 11,
  PublicKeyNotProvided = 12,
  BadReservedField = 13,
  BadPayloadLength = 14,
  SignatureError = 15,
  OutOfMemory = 16,
  Timeout = 17,
  ProbeTimeout = 18,
};

std::string_view SkeStatusText(SkeStatus status);

// Only 0..11 go on the wire; every other code is sent as 1 (error).
std::uint32_t WireStatus(SkeStatus status);
// A status received in a FAILURE packet; unknown values read as Error.
SkeStatus StatusFromWire(std::uint32_t value);

// Why an exchange failed: the status that goes (or came) on the wire and a text for people.
struct SkeError {
  SkeStatus status;
  std::string reason;
};

}  // namespace silc::ske
