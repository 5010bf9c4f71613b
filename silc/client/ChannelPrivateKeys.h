// SPDX-License-Identifier: Apache-2.0
// The private keys of one joined channel: keys its members made from secrets they share and no server knows.
// One of them is current, for sending; received messages are tried under the current one first, then the others.
#pragma once

#include <cstdint>
#include <vector>

#include "silc/wire/ChannelMessage.h"

namespace silc::client {

class ChannelPrivateKeys {
 public:
  static constexpr std::size_t kMaxKeys = 16;

  // Adds key and makes it current; returns its handle, 0 when kMaxKeys are held already.
  std::uint32_t Add(wire::ChannelKey key);
  bool Remove(std::uint32_t handle);
  bool MakeCurrent(std::uint32_t handle);

  bool Empty() const { return keys_.empty(); }
  wire::ChannelKey* Current();
  Result<wire::ChannelMessage> Decrypt(ByteView payload, const wire::ClientId& sender, const wire::ChannelId& channel);

  // Never send under the server's channel key, and take only what decrypts under a private key.
  bool privateOnly = false;

 private:
  struct Entry {
    std::uint32_t handle;
    wire::ChannelKey key;
  };
  std::vector<Entry> keys_;
  std::uint32_t current_ = 0;
  std::uint32_t nextHandle_ = 1;
};

}  // namespace silc::client
