// SPDX-License-Identifier: Apache-2.0
// When and where a session that lost its server tries again: back-off with jitter, and the servers in turn.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "silc/client/ServerAddress.h"

namespace silc::client {

// The wait before attempt number `attempt` (0 for the first after a loss). The range doubles with each attempt,
// from 1 s up to 30 s, and the wait is drawn from its upper half with jitter in [0, 1): the first attempt comes
// within 1 s, none waits longer than 30 s, and a fleet that lost its server at once comes back spread out.
std::chrono::milliseconds ReconnectDelay(unsigned attempt, double jitter);

// The servers a session may use, the configured one first. The session stays with a server while it works and
// turns to the next when it cannot be reached; after the last comes the first again.
class ServerRotation {
 public:
  explicit ServerRotation(std::vector<ServerAddress> servers) : servers_(std::move(servers)) {}

  const ServerAddress& Current() const { return servers_[current_]; }
  void Next() { current_ = (current_ + 1) % servers_.size(); }
  std::size_t Size() const { return servers_.size(); }

 private:
  std::vector<ServerAddress> servers_;  // never empty
  std::size_t current_ = 0;
};

}  // namespace silc::client
