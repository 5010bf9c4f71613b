// SPDX-License-Identifier: Apache-2.0
#include "server/CommandPacer.h"

#include <algorithm>

namespace silc::server {

void CommandPacer::Refill(Clock::time_point now) {
  if (now <= at_) return;
  tokens_ = std::min(kBurst, tokens_ + std::chrono::duration<double>(now - at_).count() * kRate);
  at_ = now;
}

bool CommandPacer::Take(Clock::time_point now) {
  Refill(now);
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

CommandPacer::Clock::duration CommandPacer::UntilNext(Clock::time_point now) {
  Refill(now);
  if (tokens_ >= 1) return Clock::duration::zero();
  return std::chrono::ceil<Clock::duration>(std::chrono::duration<double>((1 - tokens_) / kRate));
}

}  // namespace silc::server
