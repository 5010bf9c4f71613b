// SPDX-License-Identifier: Apache-2.0
// What a stopped client still owed its servers: the output its connections had queued, channel messages among
// it. The drain writes it out as each server takes it, ends each stream after its last byte and closes it once
// the server has closed its side too, having read everything; at its deadline it gives up and counts the channel
// messages the server never acknowledged. Nothing is handed to the client any more: what arrives is read and
// discarded, so that the server is not held up by a full socket.
#pragma once

#include <vector>

#include "silc/client/Clock.h"
#include "silc/client/TcpStream.h"
#include "silc/wire/OutputQueue.h"

namespace silc::client {

class OutputDrain {
 public:
  explicit OutputDrain(TimePoint deadline) : deadline_(deadline) {}

  void Add(TcpStream stream, wire::OutputQueue queue);
  // Writes what the sockets take now and closes those that are done; never waits.
  void Step();
  bool Done() const;
  // Channel messages the servers did not acknowledge before their socket closed; final once Done().
  std::size_t UnsentMessages() const { return unsent_; }

 private:
  struct Stream {
    TcpStream socket;
    wire::OutputQueue queue;
    std::uint64_t acknowledged = 0;  // stream position up to which the server's side acknowledged the bytes
    bool ended = false;              // everything is written and the sending direction shut down
  };
  enum class Peer { Open, Closed, Failed };

  static Peer Discard(TcpStream& socket);
  static Peer Write(Stream& stream);
  void Finish(Stream& stream, bool givingUp);

  TimePoint deadline_;
  std::vector<Stream> streams_;
  std::size_t unsent_ = 0;
};

}  // namespace silc::client
