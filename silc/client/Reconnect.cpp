// SPDX-License-Identifier: Apache-2.0
#include "silc/client/Reconnect.h"

#include <algorithm>

namespace silc::client {
namespace {

constexpr std::chrono::milliseconds kFirstRange{1000};
constexpr std::chrono::milliseconds kLongestWait{30000};
constexpr unsigned kDoublings = 5;  // 1 s doubled five times passes 30 s

}  // namespace

std::chrono::milliseconds ReconnectDelay(unsigned attempt, double jitter) {
  const std::chrono::milliseconds range = std::min(kFirstRange * (1u << std::min(attempt, kDoublings)), kLongestWait);
  const double draw = std::clamp(jitter, 0.0, 1.0);
  return range / 2 + std::chrono::milliseconds(static_cast<long long>(draw * static_cast<double>(range.count() / 2)));
}

}  // namespace silc::client
