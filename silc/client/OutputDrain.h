// What a stopped client still owed its servers: the output its connections had queued, channel messages among
// it. The drain writes it out as each server takes it and closes each socket once the server has acknowledged
// every channel message, or gives up at its deadline. Nothing is handed to the client any more: what arrives is
// read and discarded, so that the server is not held up by a full socket.
#pragma once

#include <vector>

#include "silc/client/Engine.h"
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
  std::size_t QueuedBytes() const;

 private:
  struct Stream {
    TcpStream socket;
    wire::OutputQueue queue;
    std::uint64_t acknowledged = 0;  // stream position up to which the server's side acknowledged the bytes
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
