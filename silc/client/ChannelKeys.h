// SPDX-License-Identifier: Apache-2.0
// The keys of one joined channel: the current one for sending and receiving, and the previous ones, because
// messages encrypted with them may still be on their way, however long the queues on the way hold them. The newest
// kKeptOldKeys are kept whatever their age; older ones for kOldKeyLife, and never more than kMaxOldKeys in all.
// Old keys are tried newest first.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string_view>

#include "silc/client/Clock.h"
#include "silc/wire/ChannelMessage.h"

namespace silc::client {

class ChannelKeyRing {
 public:
  static constexpr std::chrono::seconds kOldKeyLife{15};
  static constexpr std::size_t kKeptOldKeys = 64;
  static constexpr std::size_t kMaxOldKeys = 256;
  // Real clients always use this HMAC for channels, whatever the JOIN reply names.
  static constexpr std::string_view kChannelHmac = "hmac-sha1-96";

  // Makes key the current key at once; the previous one becomes the newest old key.
  Status Install(std::string_view cipher, ByteView key, TimePoint now);
  bool HasKey() const { return current_.has_value(); }
  wire::ChannelKey& Current() { return *current_; }

  Result<wire::ChannelMessage> Decrypt(ByteView payload, const wire::ClientId& sender,
                                       const wire::ChannelId& channel);

  void Expire(TimePoint now);
  TimePoint NextExpiry() const;

 private:
  struct OldKey {
    wire::ChannelKey key;
    TimePoint expires;
  };
  std::optional<wire::ChannelKey> current_;
  std::deque<OldKey> old_;  // newest first
};

}  // namespace silc::client
