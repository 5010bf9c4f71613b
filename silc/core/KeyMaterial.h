// SPDX-License-Identifier: Apache-2.0
// Session keys that the key exchange (or a re-key) produces and the packet layer consumes.
#pragma once

#include <string>

#include "silc/core/Bytes.h"

namespace silc {

// What protects one direction of a connection.
struct DirectionKeys {
  std::string cipher;  // SILC name, e.g. "aes-256-ctr"
  Bytes key;
  Bytes iv;            // CBC: the initial IV; CTR: its first 8 bytes start the 64-bit packet counter
  Bytes ctrNonce;      // CTR only: the 4 bytes in front of the counter
  std::string hmac;    // SILC name, e.g. "hmac-sha256-96"
  Bytes hmacKey;
};

// The six values of the key material, named from the initiator's point of view: the initiator sends with
// the "send" values, the responder with the "receive" ones.
struct KeyMaterial {
  std::string cipher;
  std::string hmac;
  std::string hash;
  Bytes sendIv, receiveIv;
  Bytes sendKey, receiveKey;
  Bytes sendHmacKey, receiveHmacKey;
  Bytes ctrNonce;  // first 4 bytes of the exchange hash, or of hash(new send IV[0..7]) after a re-key
  Bytes receiveCtrNonce;  // after a re-key: first 4 bytes of hash(new receive IV[0..7]); empty: same as ctrNonce

  DirectionKeys InitiatorSends() const { return {cipher, sendKey, sendIv, ctrNonce, hmac, sendHmacKey}; }
  DirectionKeys ResponderSends() const {
    return {cipher, receiveKey, receiveIv, receiveCtrNonce.empty() ? ctrNonce : receiveCtrNonce, hmac,
            receiveHmacKey};
  }
};

}  // namespace silc
