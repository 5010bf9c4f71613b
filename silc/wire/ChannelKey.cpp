// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/ChannelKey.h"

namespace silc::wire {

Bytes EncodeChannelKey(const ChannelId& channel, std::string_view cipher, ByteView key) {
  Bytes out;
  out.reserve(6 + channel.Raw().size() + cipher.size() + key.size());
  ByteWriter(out).Len16(channel.Raw()).Len16(cipher).Len16(key);
  return out;
}

Result<ChannelKeyPayload> DecodeChannelKey(ByteView payload) {
  ByteReader in(payload);
  ByteView channel, cipher, key;
  if (!in.Len16(channel) || !in.Len16(cipher) || !in.Len16(key)) return Error{"truncated channel key payload"};
  if (!in.AtEnd()) return Error{"trailing bytes after channel key payload"};
  std::optional<ChannelId> id = ChannelId::FromRaw(channel);
  if (!id || channel.empty()) return Error{"channel key payload with a bad channel ID"};
  if (cipher.empty() || key.empty()) return Error{"channel key payload without cipher or key"};
  return ChannelKeyPayload{*id, AsText(cipher), key};
}

}  // namespace silc::wire
