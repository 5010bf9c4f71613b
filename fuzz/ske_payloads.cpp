// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary bytes to the key-exchange payload decoders and to the responder's state machine. The first
// byte picks the target.
#include <cstddef>
#include <cstdint>

#include "silc/keys/KeyPair.h"
#include "silc/keys/PublicKey.h"
#include "silc/ske/ConnAuth.h"
#include "silc/ske/Initiator.h"
#include "silc/ske/KePayload.h"
#include "silc/ske/Responder.h"
#include "silc/ske/StartPayload.h"
#include "silc/ske/Version.h"

namespace {

const silc::keys::KeyPair& Key() {
  static const silc::keys::KeyPair pair =
      *silc::keys::KeyPair::Generate(silc::keys::DefaultIdentifier("fuzz", "fuzz.example", ""), 1024);
  return pair;
}

silc::ske::Responder MakeResponder() {
  silc::ske::ResponderConfig config;
  config.keyPair = &Key();
  return silc::ske::Responder(config);
}

// A start payload as our initiator sends it, to bring a responder to the point where it waits for KE1.
const silc::Bytes& ValidStart() {
  static const silc::Bytes start = [] {
    silc::ske::InitiatorConfig config;
    config.keyPair = &Key();
    silc::ske::Initiator initiator(config);
    return initiator.Start().effects.at(0).packet.payload;
  }();
  return start;
}

void RoundTrip(bool decoded, const silc::Bytes& encoded, silc::ByteView input) {
  // A decoder must accept nothing that does not encode back to the same bytes.
  if (decoded && encoded != silc::Bytes(input.begin(), input.end())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  silc::ByteView input(data + 1, size - 1);
  switch (data[0] % 7) {
    case 0: {
      silc::ske::StartPayload start;
      bool ok = !silc::ske::DecodeStartPayload(input, start);
      silc::ske::ParseVersion(start.version);
      RoundTrip(ok, silc::ske::EncodeStartPayload(start), input);
      break;
    }
    case 1: {
      silc::ske::KePayload ke;
      bool ok = !silc::ske::DecodeKePayload(input, true, ke);
      RoundTrip(ok, silc::ske::EncodeKePayload(ke), input);
      break;
    }
    case 2: silc::keys::PublicKey::FromBlob(input); break;
    case 3: silc::ske::DecodeAuthPayload(input); break;
    case 4: silc::ske::DecodeAuthRequest(input); break;
    case 5: MakeResponder().Receive(13, input); break;
    default: {
      silc::ske::Responder responder = MakeResponder();
      responder.Receive(13, ValidStart());
      responder.Receive(14, input);
      break;
    }
  }
  return 0;
}
