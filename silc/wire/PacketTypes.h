// SPDX-License-Identifier: Apache-2.0
// SILC packet types and header flags.
#pragma once

#include <cstdint>

namespace silc::wire {

enum class PacketType : std::uint8_t {
  Disconnect = 1,
  Success = 2,
  Failure = 3,
  Reject = 4,
  Notify = 5,
  Error = 6,
  ChannelMessage = 7,
  ChannelKey = 8,
  PrivateMessage = 9,
  PrivateMessageKey = 10,
  Command = 11,
  CommandReply = 12,
  KeyExchange = 13,
  KeyExchange1 = 14,
  KeyExchange2 = 15,
  ConnectionAuthRequest = 16,
  ConnectionAuth = 17,
  NewId = 18,
  NewClient = 19,
  NewServer = 20,
  NewChannel = 21,
  Rekey = 22,
  RekeyDone = 23,
  Heartbeat = 24,
  KeyAgreement = 25,
  ResumeRouter = 26,
  Ftp = 27,
  ResumeClient = 28,
  Ack = 29,
};

namespace PacketFlag {
constexpr std::uint8_t None = 0x00;
constexpr std::uint8_t PrivateMessageKey = 0x01;
constexpr std::uint8_t List = 0x02;
constexpr std::uint8_t Broadcast = 0x04;
constexpr std::uint8_t Compressed = 0x08;
constexpr std::uint8_t Ack = 0x10;
// Asks the sender for 113..128 bytes of padding (passphrase authentication); never sent on the wire.
constexpr std::uint8_t LongPad = 0x20;
}  // namespace PacketFlag

}  // namespace silc::wire
