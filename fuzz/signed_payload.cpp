// SPDX-License-Identifier: Apache-2.0
// Decodes arbitrary signed payloads and Public Key Payloads (byte 0 picks which), and checks each signature that
// decodes against the key it carries, as a receiver would once the key is the sender's.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "silc/client/MessageSigning.h"
#include "silc/keys/PublicKey.h"
#include "silc/wire/SignedPayload.h"

using namespace silc;
using namespace silc::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const ByteView input(data + 1, size - 1);
  volatile std::size_t sink = 0;
  if (data[0] & 1) {
    if (Result<PublicKeyPayload> payload = DecodePublicKeyPayload(input)) {
      if (payload->key.size() + 4 != input.size()) __builtin_trap();
      if (Result<keys::PublicKey> key = keys::PublicKey::FromBlob(payload->key)) sink = key->ModulusSize();
    }
    return 0;
  }
  // Byte 0's upper bits say how much of the input stands for the plaintext before the signed payload.
  const std::size_t plain = std::min<std::size_t>(data[0] >> 1, input.size());
  if (Result<MessageSignature> signature = DecodeSignedPayload(input.subspan(plain), input.first(plain))) {
    if (signature->signature.empty() || signature->signature.size() > kMaxSignatureLength) __builtin_trap();
    if (signature->signedData.size() != plain + 4 + signature->publicKey.size()) __builtin_trap();
    if (Result<keys::PublicKey> key = keys::PublicKey::FromBlob(signature->publicKey))
      sink = static_cast<std::size_t>(client::VerifyMessage(*key, *signature));
  }
  (void)sink;
  return 0;
}
