// One client connection: its socket, the packet reader and sender of its link, and a bounded output queue.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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
  // Output buffer capacity kept once the queue is empty.
  static constexpr std::size_t kKeepCapacity = 256 << 10;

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
  std::size_t Queued() const { return out_.size() - sent_; }
  Clock::time_point LastWrite() const { return lastWrite_; }

  wire::PacketReader& Reader() { return reader_; }
  wire::PacketSender& Sender() { return sender_; }

  Phase phase = Phase::KeyExchange;
  std::unique_ptr<Handshake> handshake;
  Client* client = nullptr;
  std::optional<ske::Session> session;  // from the key exchange; its keys follow every re-key
  std::unique_ptr<ske::RekeyMachine> rekey;  // while a re-key runs
  Clock::time_point connectedAt = Clock::now();
  Clock::time_point lastReceived = Clock::now();
  double commandTokens;  // command flood guard, refilled over time
  Clock::time_point tokensAt = Clock::now();
  bool closing = false;  // QUIT received: close once the output is written
  std::string failure;   // set when output had to be refused; the connection is then dropped

 private:
  ConnectionId id_;
  Fd fd_;
  std::string peer_;
  wire::PacketReader reader_;
  wire::PacketSender sender_;
  Bytes out_;
  std::size_t sent_ = 0;
  Clock::time_point lastWrite_ = Clock::now();
};

}  // namespace silc::server
