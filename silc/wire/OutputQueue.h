// SPDX-License-Identifier: Apache-2.0
// Bytes waiting to go out on a stream, taken from the front as the stream accepts them. Taking moves an offset;
// the buffer is compacted only once the part taken is large and at least half of it, so each byte is moved about
// once at most. Positions count the bytes of the stream since it began. The queue can remember where messages
// end, also for a while after they were taken, so that what a peer never got can be told in messages.
#pragma once

#include <cstdint>
#include <deque>

#include "silc/core/Bytes.h"

namespace silc::wire {

class OutputQueue {
 public:
  // Ends of messages taken longer ago than this many bytes are forgotten: no socket holds that much unsent.
  static constexpr std::uint64_t kRememberedAfterTaking = 8 * 1024 * 1024;

  // Packets are appended at the end of Buffer() (which still holds taken bytes in front of Pending()).
  Bytes& Buffer() { return bytes_; }
  // A message ends at the end of what was appended so far.
  void EndMessage() { ends_.push_back(taken_ - start_ + bytes_.size()); }

  ByteView Pending() const { return ByteView(bytes_).subspan(start_); }
  std::size_t Size() const { return bytes_.size() - start_; }
  // Removes the first n pending bytes, which went out.
  void Take(std::size_t n);
  // Stream position of the first pending byte: the bytes taken so far.
  std::uint64_t Taken() const { return taken_; }
  // Messages known to end after position, pending ones and recently taken ones.
  std::size_t MessagesAfter(std::uint64_t position) const;

 private:
  Bytes bytes_;
  std::size_t start_ = 0;
  std::uint64_t taken_ = 0;
  std::deque<std::uint64_t> ends_;  // stream positions, ascending
};

}  // namespace silc::wire
