// SPDX-License-Identifier: Apache-2.0
#include "server/Connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "server/Handshake.h"

namespace silc::server {

Connection::Connection(ConnectionId id, Fd fd, std::string peer)
    : id_(id), fd_(std::move(fd)), peer_(std::move(peer)) {}

Connection::~Connection() = default;

Result<std::size_t> Connection::ReadSocket() {
  std::uint8_t buffer[64 * 1024];
  std::size_t room = std::min(sizeof buffer, wire::PacketReader::kMaxBuffered - reader_.Buffered());
  if (room == 0) return Error{"input buffer full"};
  ssize_t n = ::recv(fd_.Get(), buffer, room, 0);
  if (n == 0) return Error{"connection closed by peer"};
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return std::size_t{0};
    return Error{std::string("read failed: ") + std::strerror(errno)};
  }
  lastReceived = Clock::now();
  if (Status fed = reader_.Feed(ByteView(buffer, static_cast<std::size_t>(n))); !fed) return fed.TakeError();
  return static_cast<std::size_t>(n);
}

Status Connection::DiscardInput() {
  std::uint8_t buffer[64 * 1024];
  ssize_t n = ::recv(fd_.Get(), buffer, sizeof buffer, 0);
  if (n == 0) return Error{"connection closed by peer"};
  if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
    return Error{std::string("read failed: ") + std::strerror(errno)};
  return Done{};
}

void Connection::ShutdownOutput() {
  if (outputShut_) return;
  ::shutdown(fd_.Get(), SHUT_WR);
  outputShut_ = true;
}

Status Connection::Queue(const wire::OutgoingPacket& packet) {
  if (outputShut_) return Error{"connection closing"};
  // A DISCONNECT always fits: it tells a client dropped for a full queue why.
  if (Queued() > kMaxQueued && packet.type != wire::PacketType::Disconnect) {
    failure = "Client does not read what it is sent (output queue full)";
    return Error{failure};
  }
  if (Queued() == 0) outputMoved_ = Clock::now();
  return sender_.Encode(packet, output_.Buffer());
}

Status Connection::Flush() {
  while (Queued() > 0) {
    ByteView pending = output_.Pending();
    ssize_t n = ::send(fd_.Get(), pending.data(), pending.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return Done{};
      if (errno == EINTR) continue;
      return Error{std::string("write failed: ") + std::strerror(errno)};
    }
    output_.Take(static_cast<std::size_t>(n));
    outputMoved_ = Clock::now();
  }
  if (output_.Buffer().capacity() > kKeepCapacity) output_.Buffer().shrink_to_fit();
  return Done{};
}

}  // namespace silc::server
