// SPDX-License-Identifier: Apache-2.0
#include "silc/client/MessageSigning.h"

#include "silc/core/Hash.h"

namespace silc::client {

wire::MessageSigner MessageSignerFor(const keys::KeyPair& pair) {
  return {wire::kSilcPublicKey, pair.Public().Blob(), [&pair](ByteView toSign) -> Result<Bytes> {
            return pair.Sign(Hash::ByName(kMessageSignatureHash)->Digest(toSign));
          }};
}

SignatureStatus VerifyMessage(const keys::PublicKey& senderKey, const wire::MessageSignature& signature) {
  if (signature.publicKeyType != wire::kSilcPublicKey) return SignatureStatus::Failed;
  if (!signature.publicKey.empty() && signature.publicKey != senderKey.Blob()) return SignatureStatus::Failed;
  const Bytes digest = Hash::ByName(kMessageSignatureHash)->Digest(signature.signedData);
  return senderKey.Verify(digest, signature.signature) ? SignatureStatus::Verified : SignatureStatus::Failed;
}

}  // namespace silc::client
