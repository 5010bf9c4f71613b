// SPDX-License-Identifier: Apache-2.0
// Channel key payload (JOIN reply argument 7 and the body of CHANNEL_KEY packets):
// u16 length | channel ID raw | u16 length | cipher name | u16 length | key.
#pragma once

#include <string_view>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"
#include "silc/wire/Ids.h"

namespace silc::wire {

struct ChannelKeyPayload {
  ChannelId channel;
  std::string_view cipher;  // views into the decoded bytes
  ByteView key;
};

Bytes EncodeChannelKey(const ChannelId& channel, std::string_view cipher, ByteView key);
// Strict: exact length, channel ID of 1..28 bytes, non-empty cipher name and key.
Result<ChannelKeyPayload> DecodeChannelKey(ByteView payload);

}  // namespace silc::wire
