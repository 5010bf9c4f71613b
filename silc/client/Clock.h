// SPDX-License-Identifier: Apache-2.0
// The clock the client library runs on: every timer and deadline of a connection is a point of this clock.
#pragma once

#include <chrono>

namespace silc::client {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

}  // namespace silc::client
