// SPDX-License-Identifier: Apache-2.0
#include "silc/client/ChannelKeys.h"

namespace silc::client {

Status ChannelKeyRing::Install(std::string_view cipher, ByteView key, TimePoint now) {
  auto created = wire::ChannelKey::Create(cipher, key, kChannelHmac);
  if (!created) return created.TakeError();
  if (current_) {
    old_.push_front({std::move(*current_), now + kOldKeyLife});
    if (old_.size() > kMaxOldKeys) old_.pop_back();
  }
  current_.emplace(std::move(*created));
  return Done{};
}

Result<wire::ChannelMessage> ChannelKeyRing::Decrypt(ByteView payload, const wire::ClientId& sender,
                                                     const wire::ChannelId& channel) {
  if (!current_) return Error{"no key for the channel"};
  auto message = current_->Decrypt(payload, sender, channel);
  for (auto it = old_.begin(); !message && it != old_.end(); ++it) {
    auto older = it->key.Decrypt(payload, sender, channel);
    if (older) return older;
  }
  return message;
}

void ChannelKeyRing::Expire(TimePoint now) {
  while (old_.size() > kKeptOldKeys && old_.back().expires <= now) old_.pop_back();
}

TimePoint ChannelKeyRing::NextExpiry() const {
  return old_.size() > kKeptOldKeys ? old_.back().expires : TimePoint::max();
}

}  // namespace silc::client
