// SPDX-License-Identifier: Apache-2.0
// Private message payloads under the session keys (no private message key): the packet's cipher and MAC protect
// them, so the payload carries no IV and no MAC of its own:
// flags(2) | data length(2) | data | pad length(2) | padding [| signed payload, with MessageFlag::Signed]
#pragma once

#include <cstdint>
#include <optional>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"
#include "silc/wire/ChannelMessage.h"
#include "silc/wire/SignedPayload.h"

namespace silc::wire {

struct PrivateMessage {
  std::uint16_t flags = 0;
  Bytes data;
  std::optional<MessageSignature> signature;  // present when the Signed flag is set
};

// The payload, padded as channel messages are (1..16 bytes); with a signer the Signed flag is set and the signed
// payload added. Fails when the data is longer than a 16-bit length field holds or the signer fails.
Result<Bytes> EncodePrivateMessage(std::uint16_t flags, ByteView data, const MessageSigner* signer = nullptr);
// Any padding length is taken, as senders differ in it; with the Signed flag the signed payload must follow the
// padding exactly.
Result<PrivateMessage> DecodePrivateMessage(ByteView payload);

}  // namespace silc::wire
