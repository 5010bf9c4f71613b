// SPDX-License-Identifier: Apache-2.0
// The Public Key Payload (u16 key length | u16 key type | key) and the signed payload of a signed message:
// a Public Key Payload (whose key may be empty) | u16 signature length | signature.
#pragma once

#include <cstdint>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"

namespace silc::wire {

// Key type 1: a SILC public key blob.
constexpr std::uint16_t kSilcPublicKey = 1;
// Longer than the signature of any key the client accepts (8192-bit RSA).
constexpr std::size_t kMaxSignatureLength = 1024;

struct PublicKeyPayload {
  std::uint16_t type = kSilcPublicKey;
  ByteView key;  // borrowed from the decoded bytes
};

Bytes EncodePublicKeyPayload(std::uint16_t type, ByteView key);
// The payload must fill the view exactly.
Result<PublicKeyPayload> DecodePublicKeyPayload(ByteView payload);
// One Public Key Payload read from in, where other fields follow it; false when in runs out first.
bool ReadPublicKeyPayload(ByteReader& in, PublicKeyPayload& out);

// A signed message's signed payload, and the bytes its signature covers:
// plaintext (flags .. padding) | u16 public key length | u16 public key type | public key.
struct MessageSignature {
  std::uint16_t publicKeyType = 0;
  Bytes publicKey;  // empty when the sender carries none
  Bytes signature;
  Bytes signedData;
};

// Reads the signed payload that follows plaintext, which must fill the view: every length is checked, the
// signature is 1..kMaxSignatureLength bytes, and nothing may follow it.
Result<MessageSignature> DecodeSignedPayload(ByteView signedPayload, ByteView plaintext);

}  // namespace silc::wire
