#include "server/OutputQueue.h"

namespace silc::server {

Status OutputQueue::Append(wire::PacketSender& sender, const wire::OutgoingPacket& packet) {
  if (head_ > 0 && head_ >= Size()) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  if (Status encoded = sender.Encode(packet, buffer_); !encoded) return encoded;
  ends_.push_back(consumed_ + Size());
  return Done{};
}

void OutputQueue::Consume(std::size_t n) {
  head_ += n;
  consumed_ += n;
  while (!ends_.empty() && ends_.front() <= consumed_) {
    frontStart_ = ends_.front();
    ends_.pop_front();
  }
  if (head_ == buffer_.size()) Empty();
}

void OutputQueue::DropUnstarted() {
  const bool begun = !ends_.empty() && consumed_ > frontStart_;
  const std::size_t keep = begun ? static_cast<std::size_t>(ends_.front() - consumed_) : 0;
  buffer_.resize(head_ + keep);
  ends_.resize(begun ? 1 : 0);
  if (keep == 0) Empty();
}

void OutputQueue::Empty() {
  buffer_.clear();
  head_ = 0;
  if (buffer_.capacity() > kKeepCapacity) buffer_.shrink_to_fit();
}

}  // namespace silc::server
