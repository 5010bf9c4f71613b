// SPDX-License-Identifier: Apache-2.0
// The keys of the servers a program has connected to, one record file per server in its key directory: the key a
// server presents on first contact is recorded, and from then on only that key is taken for the server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "silc/core/Bytes.h"

namespace silc::keys {

// directory + "/" + prefix + host + "." + port + ".pub", with every byte of the host other than letters, digits,
// "-" and "." written as "%XX", so that each server has a file of its own and no host text can name a file
// elsewhere.
std::string ServerKeyRecordPath(std::string_view directory, std::string_view prefix, std::string_view host,
                                std::uint16_t port);

enum class ServerKeyCheck {
  Recorded,     // no key was recorded for the server: the presented one now is
  Matches,      // the recorded key is the presented one, byte for byte
  Differs,      // a different key is recorded
  NotRecorded,  // no key was recorded and the presented one could not be written
  Unreadable,   // a record exists but cannot be read (or is larger than any key)
};

struct ServerKeyOutcome {
  ServerKeyCheck check;
  Bytes recorded;  // Differs: the key on record
};

// Compares `key` (a SILC public-key blob) with the key recorded in `path`, recording it when there is none. A new
// record is written to a temporary file beside it and renamed into place, so a record is never seen half written.
ServerKeyOutcome CheckServerKey(const std::string& path, ByteView key);

// "1A2B 3C4D ...": the SHA-1 fingerprint of a public-key blob as it was recorded or presented, as FingerprintText
// writes it; also for bytes that do not parse as a key.
std::string BlobFingerprintText(ByteView blob);

}  // namespace silc::keys
