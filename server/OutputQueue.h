// The bytes waiting to go out on one connection, packet by packet: appended at the back, written from the
// front. Writing only moves a read position; the unsent rest is moved to the front of the buffer only when
// the written part is at least as long, so every byte is moved at most once on average.
#pragma once

#include <cstdint>
#include <deque>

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
  // Forgets every packet not begun yet; the rest of a packet partly written stays, so that what follows it on
  // the link still starts at a packet boundary.
  void DropUnstarted();

 private:
  void Empty();

  Bytes buffer_;
  std::size_t head_ = 0;
  // Positions in the stream of every byte ever queued: bytes written so far, where the first packet not fully
  // written starts, and where each packet not fully written ends.
  std::uint64_t consumed_ = 0;
  std::uint64_t frontStart_ = 0;
  std::deque<std::uint64_t> ends_;
};

}  // namespace silc::server
