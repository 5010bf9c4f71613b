// SPDX-License-Identifier: Apache-2.0
#include "silc/client/TcpStream.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace silc::client {

namespace {

Error SystemError(const char* what, int error) { return Error{std::string(what) + ": " + std::strerror(error)}; }

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

TcpStream::~TcpStream() { Close(); }

TcpStream::TcpStream(TcpStream&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void TcpStream::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TcpStream::Abort() {
  if (fd_ < 0) return;
  linger now{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  Close();
}

Result<TcpStream> TcpStream::StartConnect(const sockaddr* address, socklen_t length) {
  int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return SystemError("socket", errno);
  TcpStream stream(fd);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, address, length) != 0 && errno != EINPROGRESS) return SystemError("connect", errno);
  return stream;
}

Status TcpStream::FinishConnect() {
  int error = 0;
  socklen_t len = sizeof error;
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
  if (error != 0) return SystemError("connect", error);
  return Done{};
}

Result<TcpStream::Io> TcpStream::Read(std::span<std::uint8_t> buffer, std::size_t& n) {
  n = 0;
  ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
  if (got > 0) {
    n = static_cast<std::size_t>(got);
    return Io::Moved;
  }
  if (got == 0) return Io::Closed;
  if (WouldBlock(errno) || errno == EINTR) return Io::WouldBlock;
  return SystemError("recv", errno);
}

Result<TcpStream::Io> TcpStream::Write(ByteView data, std::size_t& n) {
  n = 0;
  ssize_t put = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
  if (put >= 0) {
    n = static_cast<std::size_t>(put);
    return Io::Moved;
  }
  if (WouldBlock(errno) || errno == EINTR) return Io::WouldBlock;
  return SystemError("send", errno);
}

void TcpStream::ShutdownWrite() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

std::size_t TcpStream::Unacknowledged() const {
  int queued = 0;
  if (fd_ < 0 || ::ioctl(fd_, SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<std::size_t>(queued);
}

}  // namespace silc::client
