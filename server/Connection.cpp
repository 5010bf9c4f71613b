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

Status Connection::ReadSocket() {
  std::uint8_t buffer[64 * 1024];
  std::size_t room = std::min(sizeof buffer, wire::PacketReader::kMaxBuffered - reader_.Buffered());
  if (room == 0) return Error{"input buffer full"};
  ssize_t n = ::recv(fd_.Get(), buffer, room, 0);
  if (n == 0) return Error{"connection closed by peer"};
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Done{};
    return Error{std::string("read failed: ") + std::strerror(errno)};
  }
  lastReceived = Clock::now();
  return reader_.Feed(ByteView(buffer, static_cast<std::size_t>(n)));
}

Status Connection::Queue(const wire::OutgoingPacket& packet) {
  if (Queued() > kMaxQueued) {
    failure = "Client does not read what it is sent (output queue full)";
    return Error{failure};
  }
  if (Queued() == 0) outputMoved_ = Clock::now();
  return output_.Append(sender_, packet);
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
    output_.Consume(static_cast<std::size_t>(n));
    outputMoved_ = Clock::now();
  }
  return Done{};
}

}  // namespace silc::server
