// Feeds arbitrary bytes to the key-exchange payload decoders. The first byte picks the decoder.
#include <cstddef>
#include <cstdint>

#include "silc/keys/PublicKey.h"
#include "silc/ske/ConnAuth.h"
#include "silc/ske/KePayload.h"
#include "silc/ske/StartPayload.h"
#include "silc/ske/Version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  silc::ByteView input(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: {
      silc::ske::StartPayload start;
      if (!silc::ske::DecodeStartPayload(input, start)) {
        silc::ske::ParseVersion(start.version);
        // A decoded payload must encode back to the same bytes: the decoder accepts nothing it cannot represent.
        if (silc::ske::EncodeStartPayload(start) != silc::Bytes(input.begin(), input.end())) __builtin_trap();
      }
      break;
    }
    case 1: {
      silc::ske::KePayload ke;
      if (!silc::ske::DecodeKePayload(input, true, ke) &&
          silc::ske::EncodeKePayload(ke) != silc::Bytes(input.begin(), input.end()))
        __builtin_trap();
      break;
    }
    case 2: silc::keys::PublicKey::FromBlob(input); break;
    case 3: silc::ske::DecodeAuthPayload(input); break;
    default: silc::ske::DecodeAuthRequest(input); break;
  }
  return 0;
}
