// SPDX-License-Identifier: Apache-2.0
#include "server/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace silc::server {

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

int Fd::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

namespace {

Error SystemError(const std::string& what) { return Error{what + ": " + std::strerror(errno)}; }

std::string PeerText(const sockaddr_storage& addr) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (addr.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
    ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(in.sin_port));
  }
  const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
  ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
  return "[" + std::string(text) + "]:" + std::to_string(ntohs(in6.sin6_port));
}

}  // namespace

Result<Listening> Listen(const std::string& address, std::uint16_t port) {
  sockaddr_storage addr{};
  socklen_t len = 0;
  Listening out;
  auto* in = reinterpret_cast<sockaddr_in*>(&addr);
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&addr);
  if (::inet_pton(AF_INET, address.c_str(), &in->sin_addr) == 1) {
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    len = sizeof *in;
    auto* raw = reinterpret_cast<const std::uint8_t*>(&in->sin_addr);
    out.address.assign(raw, raw + 4);
  } else if (::inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr) == 1) {
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    len = sizeof *in6;
    auto* raw = reinterpret_cast<const std::uint8_t*>(&in6->sin6_addr);
    out.address.assign(raw, raw + 16);
  } else {
    return Error{"'" + address + "' is not an IPv4 or IPv6 address"};
  }
  out.fd = Fd(::socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (out.fd.Get() < 0) return SystemError("socket");
  int one = 1;
  ::setsockopt(out.fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (addr.ss_family == AF_INET6) ::setsockopt(out.fd.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  if (::bind(out.fd.Get(), reinterpret_cast<sockaddr*>(&addr), len) != 0)
    return SystemError("cannot listen on " + address + " port " + std::to_string(port));
  if (::listen(out.fd.Get(), 128) != 0) return SystemError("listen");
  sockaddr_storage bound{};
  socklen_t boundLen = sizeof bound;
  ::getsockname(out.fd.Get(), reinterpret_cast<sockaddr*>(&bound), &boundLen);
  out.port = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                               : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
  return out;
}

Result<Accepted> Accept(int listenFd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  Fd fd(::accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (fd.Get() < 0) return SystemError("accept");
  int one = 1;
  if (::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) return SystemError("TCP_NODELAY");
  return Accepted{std::move(fd), PeerText(addr)};
}

}  // namespace silc::server
