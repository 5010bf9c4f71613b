#include "silc/client/MessageSigning.h"

#include "silc/core/Hash.h"

namespace silc::client {

wire::MessageSigner MessageSignerFor(const keys::KeyPair& pair) {
  return {1, pair.Public().Blob(), [&pair](ByteView toSign) -> Result<Bytes> {
            return pair.Sign(Hash::ByName(kMessageSignatureHash)->Digest(toSign));
          }};
}

}  // namespace silc::client
