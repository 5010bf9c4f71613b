// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/OutputQueue.h"

#include <algorithm>

namespace silc::wire {

namespace {

constexpr std::size_t kCompactAfter = 256 * 1024;

}  // namespace

void OutputQueue::Take(std::size_t n) {
  n = std::min(n, Size());
  start_ += n;
  taken_ += n;
  if (start_ == bytes_.size()) {
    bytes_.clear();
    start_ = 0;
  } else if (start_ >= kCompactAfter && start_ >= bytes_.size() / 2) {
    // A stream that never quite catches up must not keep what it already took.
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  while (!ends_.empty() && ends_.front() + kRememberedAfterTaking <= taken_) ends_.pop_front();
}

std::size_t OutputQueue::MessagesAfter(std::uint64_t position) const {
  return static_cast<std::size_t>(ends_.end() - std::upper_bound(ends_.begin(), ends_.end(), position));
}

}  // namespace silc::wire
