// SPDX-License-Identifier: Apache-2.0
#include "silc/client/OutputDrain.h"

#include <algorithm>
#include <array>

namespace silc::client {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kReadsPerStep = 16;

}  // namespace

void OutputDrain::Add(TcpStream socket, wire::OutputQueue queue) {
  streams_.push_back({std::move(socket), std::move(queue)});
}

void OutputDrain::Step() {
  const TimePoint now = Clock::now();
  for (Stream& s : streams_) {
    if (!s.socket.IsOpen()) continue;
    Peer peer = Discard(s.socket);
    if (peer == Peer::Open) peer = Write(s);
    // After a reset the system forgets what was unacknowledged: the last figure stands. A FIN sent counts as one.
    if (peer != Peer::Failed) {
      std::uint64_t unacknowledged = s.socket.Unacknowledged();
      if (s.ended && unacknowledged > 0) --unacknowledged;
      const std::uint64_t written = s.queue.Taken();
      s.acknowledged = written - std::min(written, unacknowledged);
    }
    if (peer == Peer::Open && s.queue.Size() == 0 && !s.ended) {
      // A session that sent no message lately owes nothing. Otherwise the stream is ended after the last byte
      // and kept until the server closes its side: then it has read everything, whatever it does on a reset.
      if (s.queue.MessagesAfter(0) == 0) {
        Finish(s, false);
        continue;
      }
      s.socket.ShutdownWrite();
      s.ended = true;
    }
    if (peer != Peer::Open) Finish(s, false);
    else if (now >= deadline_) Finish(s, s.queue.MessagesAfter(s.acknowledged) > 0);
  }
}

OutputDrain::Peer OutputDrain::Discard(TcpStream& socket) {
  std::array<std::uint8_t, kReadChunk> buffer;
  for (int i = 0; i < kReadsPerStep; ++i) {
    std::size_t n = 0;
    auto io = socket.Read(buffer, n);
    if (!io) return Peer::Failed;
    if (*io == TcpStream::Io::Closed) return Peer::Closed;
    if (*io == TcpStream::Io::WouldBlock) break;
  }
  return Peer::Open;
}

OutputDrain::Peer OutputDrain::Write(Stream& s) {
  while (s.queue.Size() > 0) {
    std::size_t n = 0;
    auto io = s.socket.Write(s.queue.Pending(), n);
    if (!io) return Peer::Failed;
    if (*io == TcpStream::Io::WouldBlock || n == 0) break;
    s.queue.Take(n);
  }
  return Peer::Open;
}

// Giving up, what the server has not acknowledged is counted as not sent, so the system must not send it
// later either: the socket is aborted.
void OutputDrain::Finish(Stream& s, bool givingUp) {
  unsent_ += s.queue.MessagesAfter(s.acknowledged);
  if (givingUp) s.socket.Abort();
  else s.socket.Close();
}

bool OutputDrain::Done() const {
  return std::none_of(streams_.begin(), streams_.end(), [](const Stream& s) { return s.socket.IsOpen(); });
}

}  // namespace silc::client
