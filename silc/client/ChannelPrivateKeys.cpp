// SPDX-License-Identifier: Apache-2.0
#include "silc/client/ChannelPrivateKeys.h"

#include <algorithm>

namespace silc::client {

std::uint32_t ChannelPrivateKeys::Add(wire::ChannelKey key) {
  if (keys_.size() >= kMaxKeys) return 0;
  keys_.push_back({nextHandle_++, std::move(key)});
  current_ = keys_.back().handle;
  return current_;
}

bool ChannelPrivateKeys::Remove(std::uint32_t handle) {
  const auto gone = std::erase_if(keys_, [&](const Entry& e) { return e.handle == handle; });
  if (gone == 0) return false;
  if (current_ == handle) current_ = keys_.empty() ? 0 : keys_.back().handle;
  return true;
}

bool ChannelPrivateKeys::MakeCurrent(std::uint32_t handle) {
  const bool known = std::any_of(keys_.begin(), keys_.end(), [&](const Entry& e) { return e.handle == handle; });
  if (known) current_ = handle;
  return known;
}

wire::ChannelKey* ChannelPrivateKeys::Current() {
  for (Entry& e : keys_)
    if (e.handle == current_) return &e.key;
  return nullptr;
}

Result<wire::ChannelMessage> ChannelPrivateKeys::Decrypt(ByteView payload, const wire::ClientId& sender,
                                                         const wire::ChannelId& channel) {
  wire::ChannelKey* current = Current();
  if (current != nullptr)
    if (auto message = current->Decrypt(payload, sender, channel)) return message;
  for (Entry& e : keys_) {
    if (&e.key == current) continue;
    if (auto message = e.key.Decrypt(payload, sender, channel)) return message;
  }
  return Error{"not under any of the channel's private keys"};
}

}  // namespace silc::client
