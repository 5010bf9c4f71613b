// SPDX-License-Identifier: Apache-2.0
// Paces one client's commands: a burst of kBurst at once, then kRate a second. Commands beyond that are
// not refused; the server holds them and runs each when this pacer lets it.
#pragma once

#include <chrono>

namespace silc::server {

class CommandPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr double kBurst = 32;
  static constexpr double kRate = 10;

  explicit CommandPacer(Clock::time_point now = Clock::now()) : at_(now) {}

  // True, and one command is counted, when a command may run now.
  bool Take(Clock::time_point now);
  // How long from now until Take can next succeed.
  Clock::duration UntilNext(Clock::time_point now);

 private:
  void Refill(Clock::time_point now);

  double tokens_ = kBurst;
  Clock::time_point at_;
};

}  // namespace silc::server
