// SPDX-License-Identifier: Apache-2.0
#include "silc/ske/KePayload.h"

namespace silc::ske {
namespace {

constexpr std::size_t kMinPublicData = 16;
constexpr std::size_t kMinSignature = 3;

SkeError Bad(std::string reason) { return {SkeStatus::BadPayload, "key exchange payload: " + reason}; }

}  // namespace

Bytes EncodeKePayload(const KePayload& payload) {
  Bytes out = wire::EncodePublicKeyPayload(payload.publicKeyType, payload.publicKey);
  ByteWriter(out).Len16(payload.publicData).Len16(payload.signature);
  return out;
}

std::optional<SkeError> DecodeKePayload(ByteView data, bool signatureRequired, KePayload& out) {
  ByteReader reader(data);
  wire::PublicKeyPayload key;
  ByteView value, signature;
  if (!wire::ReadPublicKeyPayload(reader, key) || !reader.Len16(value) || !reader.Len16(signature))
    return Bad("truncated");
  if (!reader.AtEnd()) return Bad("bytes after the signature");
  if (value.size() < kMinPublicData) return Bad("Diffie-Hellman value too short");
  if (signatureRequired && signature.size() < kMinSignature) return Bad("signature missing");
  out.publicKeyType = key.type;
  out.publicKey.assign(key.key.begin(), key.key.end());
  out.publicData.assign(value.begin(), value.end());
  out.signature.assign(signature.begin(), signature.end());
  return std::nullopt;
}

}  // namespace silc::ske
