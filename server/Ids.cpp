// SPDX-License-Identifier: Apache-2.0
#include "server/Ids.h"

#include "silc/core/Hash.h"

namespace silc::server {

IdFactory::IdFactory(ByteView ip, std::uint16_t port)
    : ip_(ip.begin(), ip.end()), portSwapped_{static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(port >> 8)} {
  serverId_ = ip_;
  ByteWriter(serverId_).Raw(ByteView(portSwapped_, 2)).U16(0x00FF);
}

Bytes IdFactory::ChannelId(std::uint16_t random) const {
  Bytes id = ip_;
  ByteWriter(id).Raw(ByteView(portSwapped_, 2)).U16(random);
  return id;
}

Bytes IdFactory::ClientId(std::string_view preparedNickname, std::uint8_t counter) const {
  Bytes id = ip_;
  Bytes digest = Hash::ByName("md5")->Digest(AsBytes(preparedNickname));
  ByteWriter(id).U8(counter).Raw(ByteView(digest).first(11));
  return id;
}

}  // namespace silc::server
