// The keys of one joined channel: the current one for sending and receiving, and the previous ones, kept for a
// short while because messages encrypted with them are still on their way. Old keys are tried newest first.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string_view>

#include "silc/client/Engine.h"
#include "silc/wire/ChannelMessage.h"

namespace silc::client {

class ChannelKeyRing {
 public:
  static constexpr std::chrono::seconds kOldKeyLife{15};
  static constexpr std::size_t kMaxOldKeys = 16;
  // Real clients always use this HMAC for channels, whatever the JOIN reply names.
  static constexpr std::string_view kChannelHmac = "hmac-sha1-96";

  // Makes key the current key at once; the previous one is kept until now + kOldKeyLife.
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
