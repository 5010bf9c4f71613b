// SPDX-License-Identifier: Apache-2.0
// Non-blocking host-name look-up through c-ares. Numeric IPv4 and IPv6 addresses are answered without a look-up.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "silc/core/Result.h"

namespace silc::client {

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// The address of a numeric host text, or nothing.
bool ParseNumericAddress(std::string_view host, std::uint16_t port, SocketAddress& out);

class Resolver {
 public:
  // Starts looking up host; the answer comes from later Step() calls.
  static Result<std::unique_ptr<Resolver>> Start(std::string_view host, std::uint16_t port);
  ~Resolver();
  Resolver(const Resolver&) = delete;
  Resolver& operator=(const Resolver&) = delete;

  // Serves the look-up's sockets and time-outs once, without waiting. True once the answer is in.
  bool Step();
  // After Step() returned true: the addresses, IPv4 and IPv6 in the order c-ares gave them, or why none.
  Result<std::vector<SocketAddress>>& Answer() { return answer_; }

  struct State;
  void Finish(Result<std::vector<SocketAddress>> answer);

 private:
  Resolver();
  std::unique_ptr<State> state_;
  Result<std::vector<SocketAddress>> answer_{Error{"look-up in progress"}};
  bool done_ = false;
};

}  // namespace silc::client
