// SPDX-License-Identifier: Apache-2.0
// The Key Exchange Payload of KE1 and KE2: public key, Diffie-Hellman public value, signature.
#pragma once

#include <cstdint>
#include <optional>

#include "silc/core/Bytes.h"
#include "silc/ske/Status.h"
#include "silc/wire/SignedPayload.h"

namespace silc::ske {

struct KePayload {
  std::uint16_t publicKeyType = wire::kSilcPublicKey;
  Bytes publicKey;   // the whole SILC public key blob, length prefix included; may be empty
  Bytes publicData;  // e or f, minimal big-endian
  Bytes signature;
};

Bytes EncodeKePayload(const KePayload& payload);

// Strict: nothing may follow the signature, the public value must be at least 16 bytes, and a signature of at
// least 3 bytes must be present when one is required (mutual authentication, and always from the responder).
std::optional<SkeError> DecodeKePayload(ByteView data, bool signatureRequired, KePayload& out);

}  // namespace silc::ske
