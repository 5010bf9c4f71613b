// The bytes waiting to go out on one connection: packets appended at the back, written from the front.
// Writing only moves a read position; the unsent rest is moved to the front of the buffer only when the
// written part is at least as long, so every byte is moved at most once on average. Packets are encrypted as
// they are appended (the cipher and the MAC sequence run on), so once queued every one of them must go out.
#pragma once

#include <cstdint>

#include "silc/core/Result.h"
#include "silc/wire/Packet.h"
#include "silc/wire/PacketSender.h"

namespace silc::server {

class OutputQueue {
 public:
  // Buffer capacity kept once the queue is empty; a burst may grow it to megabytes, idle links give that back.
  static constexpr std::size_t kKeepCapacity = 256 << 10;

  // Encodes the packet with sender and appends it; nothing is appended on failure.
  Status Append(wire::PacketSender& sender, const wire::OutgoingPacket& packet);
  // The bytes not yet written, oldest first.
  ByteView Pending() const { return ByteView(buffer_).subspan(head_); }
  std::size_t Size() const { return buffer_.size() - head_; }
  // Marks n bytes of Pending() as written.
  void Consume(std::size_t n);

 private:
  Bytes buffer_;
  std::size_t head_ = 0;
};

}  // namespace silc::server
