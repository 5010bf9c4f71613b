// SPDX-License-Identifier: Apache-2.0
// One client connection: its socket, the packet reader and sender of its link, a bounded output queue and the
// commands held back by its pacer.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "server/CommandPacer.h"
#include "server/Registry.h"
#include "server/Socket.h"
#include "silc/core/Result.h"
#include "silc/ske/Rekey.h"
#include "silc/ske/Session.h"
#include "silc/wire/OutputQueue.h"
#include "silc/wire/Packet.h"
#include "silc/wire/PacketReader.h"
#include "silc/wire/PacketSender.h"

namespace silc::server {

class Handshake;

enum class Phase : std::uint8_t { KeyExchange, Registration, Registered };

class Connection {
 public:
  using Clock = std::chrono::steady_clock;

  // Output beyond this is refused (but a DISCONNECT); the connection is then dropped as too slow.
  static constexpr std::size_t kMaxQueued = 8 << 20;
  // Output buffer capacity kept once the queue is empty: a burst may grow it to megabytes, idle links give
  // that back.
  static constexpr std::size_t kKeepCapacity = 256 << 10;
  // Commands the pacer holds back for a client before any further one but a look-up (WHOIS, IDENTIFY) drops it
  // as a flood; reading from it pauses while that many wait.
  static constexpr std::size_t kMaxHeldCommands = 128;

  Connection(ConnectionId id, Fd fd, std::string peer);
  ~Connection();

  ConnectionId Id() const { return id_; }
  int Socket() const { return fd_.Get(); }
  const std::string& Peer() const { return peer_; }

  // Reads what the socket holds (up to one buffer); the bytes read, 0 when none were waiting. An error for end
  // of stream, a read failure or input the packet reader cannot hold.
  Result<std::size_t> ReadSocket();
  // Reads what the socket holds and drops it (a closing connection); an error for end of stream or failure.
  Status DiscardInput();
  // The next whole packet read; an error is final (bad MAC, malformed packet).
  Result<std::optional<wire::Packet>> NextPacket() { return reader_.Next(); }

  // Encodes the packet into the output queue.
  Status Queue(const wire::OutgoingPacket& packet);
  // Writes as much of the queue as the socket takes.
  Status Flush();
  std::size_t Queued() const { return output_.Size(); }
  // Ends the output direction (a FIN after what was written); nothing can be queued after it.
  void ShutdownOutput();
  // When the output last moved: the last write, or when output began to wait in an empty queue.
  Clock::time_point OutputMoved() const { return outputMoved_; }

  wire::PacketReader& Reader() { return reader_; }
  wire::PacketSender& Sender() { return sender_; }

  Phase phase = Phase::KeyExchange;
  std::unique_ptr<Handshake> handshake;
  Client* client = nullptr;
  std::optional<ske::Session> session;  // from the key exchange; its keys follow every re-key
  std::unique_ptr<ske::RekeyMachine> rekey;  // while a re-key runs
  Clock::time_point connectedAt = Clock::now();
  Clock::time_point lastReceived = Clock::now();
  CommandPacer pacer;
  std::deque<Bytes> heldCommands;  // command payloads waiting for the pacer, oldest first
  bool drainScheduled = false;     // a timer will run held commands
  // Set when the connection is to close once its output is written (QUIT, or dropped with a DISCONNECT):
  // what it sends then is read and dropped, so that closing does not reset the link and lose the output in
  // flight; it closes at the client's end of stream, or at closeBy anyway. closeWhy is what the log says.
  bool closing = false;
  std::string closeWhy;
  Clock::time_point closeBy;
  std::string failure;  // set when output had to be refused; the connection is then dropped

 private:
  ConnectionId id_;
  Fd fd_;
  std::string peer_;
  wire::PacketReader reader_;
  wire::PacketSender sender_;
  wire::OutputQueue output_;
  Clock::time_point outputMoved_ = Clock::now();
  bool outputShut_ = false;
};

}  // namespace silc::server
