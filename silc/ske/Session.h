// SPDX-License-Identifier: Apache-2.0
// What a finished key exchange leaves behind for authentication, re-key and the packet layer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "silc/core/Bytes.h"
#include "silc/core/KeyMaterial.h"
#include "silc/keys/PublicKey.h"

namespace silc::ske {

struct Session {
  KeyMaterial keys;         // the current six values, from the view of the side that started the exchange
  std::uint8_t flags = 0;   // negotiated flags (the responder's reply)
  std::string group;        // Diffie-Hellman group, for re-keys with new exchanges
  Bytes exchangeHash;       // HASH
  Bytes initiatorStart;     // the initiator's start payload exactly as sent, for public-key authentication
  std::string peerVersion;  // the other side's version string
  std::optional<keys::PublicKey> peerKey;
};

// The application's answer on a peer's public key: call the completion with true to accept. It may be called
// before the question returns, or later (then feed the machine's Resume()).
using KeyVerdict = std::function<void(bool accepted)>;
using VerifyPeerKey = std::function<void(const keys::PublicKey& key, KeyVerdict done)>;

}  // namespace silc::ske
