// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/SignedPayload.h"

namespace silc::wire {

Bytes EncodePublicKeyPayload(std::uint16_t type, ByteView key) {
  Bytes out;
  out.reserve(4 + key.size());
  ByteWriter(out).U16(static_cast<std::uint16_t>(key.size())).U16(type).Raw(key);
  return out;
}

bool ReadPublicKeyPayload(ByteReader& in, PublicKeyPayload& out) {
  std::uint16_t length = 0;
  return in.U16(length) && in.U16(out.type) && in.Take(length, out.key);
}

Result<PublicKeyPayload> DecodePublicKeyPayload(ByteView payload) {
  ByteReader in(payload);
  PublicKeyPayload out;
  if (!ReadPublicKeyPayload(in, out) || !in.AtEnd()) return Error{"malformed public key payload"};
  return out;
}

Result<MessageSignature> DecodeSignedPayload(ByteView signedPayload, ByteView plaintext) {
  ByteReader in(signedPayload);
  PublicKeyPayload key;
  ByteView signature;
  if (!ReadPublicKeyPayload(in, key)) return Error{"signed payload with a malformed public key payload"};
  const std::size_t keyFields = in.Position();
  if (!in.Len16(signature) || !in.AtEnd()) return Error{"signed payload whose signature length does not match"};
  if (signature.empty() || signature.size() > kMaxSignatureLength)
    return Error{"signed payload with a signature of " + std::to_string(signature.size()) + " bytes"};
  MessageSignature out;
  out.publicKeyType = key.type;
  out.publicKey.assign(key.key.begin(), key.key.end());
  out.signature.assign(signature.begin(), signature.end());
  out.signedData.reserve(plaintext.size() + keyFields);
  ByteWriter(out.signedData).Raw(plaintext).Raw(signedPayload.first(keyFields));
  return out;
}

}  // namespace silc::wire
