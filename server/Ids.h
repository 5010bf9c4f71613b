// SPDX-License-Identifier: Apache-2.0
// Server, channel and client IDs laid out as SILC servers form them: the server's IP address first,
// then the port with its bytes swapped (server and channel IDs) or a counter byte and the first 11 bytes
// of MD5 of the prepared nickname (client IDs).
#pragma once

#include <cstdint>
#include <string_view>

#include "silc/core/Bytes.h"

namespace silc::server {

class IdFactory {
 public:
  // ip: 4 or 16 bytes in network order.
  IdFactory(ByteView ip, std::uint16_t port);

  const Bytes& ServerId() const { return serverId_; }
  Bytes ChannelId(std::uint16_t random) const;
  Bytes ClientId(std::string_view preparedNickname, std::uint8_t counter) const;

 private:
  Bytes ip_;
  std::uint8_t portSwapped_[2];
  Bytes serverId_;
};

}  // namespace silc::server
