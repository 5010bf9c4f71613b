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
#include "server/OutputQueue.h"
#include "server/Registry.h"
#include "server/Socket.h"
#include "silc/core/Result.h"
#include "silc/ske/Rekey.h"
#include "silc/ske/Session.h"
#include "silc/wire/Packet.h"
#include "silc/wire/PacketReader.h"
#include "silc/wire/PacketSender.h"

namespace silc::server {

class Handshake;

enum class Phase : std::uint8_t { KeyExchange, Registration, Registered };

class Connection {
 public:
  using Clock = std::chrono::steady_clock;

  // Output beyond this is refused; the connection is then dropped as too slow.
  static constexpr std::size_t kMaxQueued = 8 << 20;
  // Commands the pacer holds back for a client, at most; reading from it pauses while that many wait.
  static constexpr std::size_t kMaxHeldCommands = 128;

  Connection(ConnectionId id, Fd fd, std::string peer);
  ~Connection();

  ConnectionId Id() const { return id_; }
  int Socket() const { return fd_.Get(); }
  const std::string& Peer() const { return peer_; }

  // Reads what the socket holds (up to one buffer). An error for end of stream, a read failure or input
  // the packet reader cannot hold.
  Status ReadSocket();
  // The next whole packet read; an error is final (bad MAC, malformed packet).
  Result<std::optional<wire::Packet>> NextPacket() { return reader_.Next(); }

  // Encodes the packet into the output queue.
  Status Queue(const wire::OutgoingPacket& packet);
  // Writes as much of the queue as the socket takes.
  Status Flush();
  std::size_t Queued() const { return output_.Size(); }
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
  // Set when the connection is to close once its output is written (QUIT, or dropped with a DISCONNECT);
  // nothing more is read from it then. closeWhy is what the log says then; closeBy is when it closes anyway.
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
  OutputQueue output_;
  Clock::time_point outputMoved_ = Clock::now();
};

}  // namespace silc::server
