#include "server/OutputQueue.h"

namespace silc::server {

Status OutputQueue::Append(wire::PacketSender& sender, const wire::OutgoingPacket& packet) {
  if (head_ > 0 && head_ >= Size()) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  return sender.Encode(packet, buffer_);
}

void OutputQueue::Consume(std::size_t n) {
  head_ += n;
  if (head_ < buffer_.size()) return;
  buffer_.clear();
  head_ = 0;
  if (buffer_.capacity() > kKeepCapacity) buffer_.shrink_to_fit();
}

}  // namespace silc::server
