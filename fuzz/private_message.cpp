// SPDX-License-Identifier: Apache-2.0
// Decodes arbitrary private message payloads; one that decodes without a signature encodes back to a payload that
// decodes to the same flags and data.
#include <cstddef>
#include <cstdint>

#include "silc/wire/PrivateMessage.h"

using namespace silc;
using namespace silc::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Result<PrivateMessage> message = DecodePrivateMessage(ByteView(data, size));
  if (!message) return 0;
  if (message->data.size() + 6 > size) __builtin_trap();
  if (message->signature) {
    if (message->signature->signedData.size() > size) __builtin_trap();
    return 0;
  }
  Result<Bytes> again = EncodePrivateMessage(message->flags, message->data);
  if (!again) __builtin_trap();
  Result<PrivateMessage> decoded = DecodePrivateMessage(*again);
  if (!decoded || decoded->flags != message->flags || decoded->data != message->data) __builtin_trap();
  return 0;
}
