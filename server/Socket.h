// SPDX-License-Identifier: Apache-2.0
// TCP sockets for the server: a listening socket on one IPv4 or IPv6 address, accepted connections
// set non-blocking with TCP_NODELAY, and printable peer addresses.
#pragma once

#include <cstdint>
#include <string>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"

namespace silc::server {

// Owns a file descriptor; closes it when destroyed.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  int Get() const { return fd_; }
  int Release();

 private:
  int fd_ = -1;
};

struct Listening {
  Fd fd;
  std::uint16_t port = 0;  // the bound port, also when 0 was asked for
  Bytes address;           // 4 or 16 bytes, network order
};

Result<Listening> Listen(const std::string& address, std::uint16_t port);

struct Accepted {
  Fd fd;
  std::string peer;  // "address:port" or "[address]:port"
};

// Accepts one pending connection; an error when there is none or accept failed.
Result<Accepted> Accept(int listenFd);

}  // namespace silc::server
