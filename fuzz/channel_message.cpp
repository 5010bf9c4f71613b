// SPDX-License-Identifier: Apache-2.0
// Decrypts arbitrary channel message payloads. The harness appends a valid MAC to the input (byte 0 picks CBC
// or CTR and whether the MAC covers the IDs), so the fuzzer reaches the decryption and parsing behind the MAC.
#include <cstddef>
#include <cstdint>

#include "silc/core/Hash.h"
#include "silc/wire/ChannelMessage.h"

using namespace silc;
using namespace silc::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Bytes key(32, 0x42);
  const std::string_view cipher = data[0] & 1 ? "aes-256-ctr" : "aes-256-cbc";
  Result<ChannelKey> channelKey = ChannelKey::Create(cipher, key, "hmac-sha1-96");
  Result<Hmac> mac = Hmac::Create("hmac-sha1-96", Hash::ByName("sha1")->Digest(key));
  if (!channelKey || !mac) __builtin_trap();
  const ClientId sender = *ClientId::FromRaw(Bytes(16, 5));
  const ChannelId channel = *ChannelId::FromRaw(Bytes(8, 6));

  Bytes payload(data + 1, data + size);
  const Bytes tag = data[0] & 2 ? mac->Compute({payload}) : mac->Compute({payload, sender.Raw(), channel.Raw()});
  payload.insert(payload.end(), tag.begin(), tag.end());
  if (Result<ChannelMessage> message = channelKey->Decrypt(payload, sender, channel)) {
    if (message->data.size() > payload.size()) __builtin_trap();
  }
  return 0;
}
