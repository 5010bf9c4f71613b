#include "server/Server.h"

#include <unistd.h>

#include "server/Handshake.h"
#include "silc/wire/Registration.h"

namespace silc::server {

namespace {
// Reading from every client pauses while some client has this much output waiting, so that a fast sender
// cannot queue without bound for slower readers.
constexpr std::size_t kPauseReadingAbove = 1 << 20;
// A client whose output has not moved for this long is dropped.
constexpr auto kStallTimeout = std::chrono::seconds(30);

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}
}  // namespace

Result<std::unique_ptr<Server>> Server::Create(Options options, keys::KeyPair key, const Log& log) {
  auto listening = Listen(options.address, options.port);
  if (!listening) return listening.TakeError();
  return std::unique_ptr<Server>(new Server(std::move(options), std::move(key), log, std::move(*listening)));
}

Server::Server(Options options, keys::KeyPair key, const Log& log, Listening listening)
    : options_(std::move(options)),
      key_(std::move(key)),
      log_(log),
      listening_(std::move(listening)),
      serverName_(options_.serverName.empty() ? HostName() : options_.serverName),
      registry_(IdFactory(listening_.address, listening_.port)) {}

wire::Id Server::ServerId() const { return *wire::Id::Make(wire::IdType::Server, registry_.Ids().ServerId()); }

wire::Id Server::ChannelIdOf(const Channel& channel) const {
  return *wire::Id::Make(wire::IdType::Channel, channel.id);
}

wire::Id Server::ClientIdOf(const Client& client) const { return *wire::Id::Make(wire::IdType::Client, client.id); }

Connection* Server::ConnectionOf(const Client& client) const {
  auto it = connections_.find(client.connection);
  return it == connections_.end() ? nullptr : it->second.get();
}

void Server::Run() {
  loop_.Watch(listening_.fd.Get(), POLLIN, [this](short) { OnAccept(); });
  loop_.AfterEachRound([this] {
    FlushAll();
    ReapClosed();
    UpdateReading();
  });
  std::function<void()> tick = [this, &tick] {
    Housekeeping();
    loop_.After(std::chrono::seconds(1), tick);
  };
  loop_.After(std::chrono::seconds(1), tick);
  std::function<void()> heartbeat = [this, &heartbeat] {
    SendHeartbeats();
    loop_.After(std::chrono::seconds(options_.heartbeatSecs), heartbeat);
  };
  if (options_.heartbeatSecs > 0) loop_.After(std::chrono::seconds(options_.heartbeatSecs), heartbeat);
  loop_.Run();
  DisconnectAll("Server is shutting down");
}

void Server::OnAccept() {
  for (;;) {
    auto accepted = Accept(listening_.fd.Get());
    if (!accepted) return;
    ConnectionId id = nextConnection_++;
    auto conn = std::make_unique<Connection>(id, std::move(accepted->fd), accepted->peer);
    Connection& ref = *conn;
    connections_.emplace(id, std::move(conn));
    log_.Info(ref.Peer(), "connection accepted");
    if (connections_.size() > options_.maxConnections) {
      Drop(ref, wire::StatusCode::ResourceLimit, "Server is full");
      continue;
    }
    ref.handshake = std::make_unique<Handshake>(key_, kVersion);
    loop_.Watch(ref.Socket(), readingPaused_ ? 0 : POLLIN, [this, id](short revents) {
      if (auto it = connections_.find(id); it != connections_.end()) OnSocket(*it->second, revents);
    });
  }
}

void Server::OnSocket(Connection& conn, short revents) {
  if (revents & POLLOUT) {
    if (auto flushed = conn.Flush(); !flushed) return Close(conn, flushed.ErrorText());
  }
  if (revents & POLLIN) return ReadPackets(conn);
  if (revents & (POLLERR | POLLHUP | POLLNVAL)) Close(conn, "connection lost");
}

void Server::ReadPackets(Connection& conn) {
  if (auto read = conn.ReadSocket(); !read) return Close(conn, read.ErrorText());
  while (connections_.contains(conn.Id())) {
    auto next = conn.NextPacket();
    if (!next) return Drop(conn, wire::StatusCode::OperationAllowed, "Bad packet: " + next.ErrorText());
    if (!next->has_value()) return;
    wire::Packet& packet = **next;
    log_.Packet(conn.Peer(), "received " + std::string(wire::PacketTypeName(static_cast<std::uint8_t>(packet.type))) +
                                 ", " + std::to_string(packet.data.size()) + " bytes");
    HandlePacket(conn, packet);
  }
}

void Server::Send(Connection& conn, wire::PacketType type, ByteView data, const wire::Id& dst) {
  log_.Packet(conn.Peer(), "sending " + std::string(wire::PacketTypeName(static_cast<std::uint8_t>(type))) + ", " +
                               std::to_string(data.size()) + " bytes");
  if (auto queued = conn.Queue(wire::OutgoingPacket{type, 0, ServerId(), dst, data}); !queued)
    log_.Info(conn.Peer(), "cannot send: " + queued.ErrorText());
}

void Server::SendNotify(Connection& conn, wire::NotifyType type, std::initializer_list<wire::Argument> arguments,
                        const wire::Id& dst) {
  auto payload = wire::EncodeNotify(type, std::span(arguments.begin(), arguments.size()));
  if (payload) Send(conn, wire::PacketType::Notify, *payload, dst);
}

void Server::SendToChannel(const Channel& channel, wire::PacketType type, ByteView data, const Client* except) {
  wire::Id dst = ChannelIdOf(channel);
  for (const Member& member : channel.members) {
    if (member.client == except) continue;
    if (Connection* conn = ConnectionOf(*member.client)) Send(*conn, type, data, dst);
  }
}

void Server::SendChannelNotify(const Channel& channel, wire::NotifyType type,
                               std::initializer_list<wire::Argument> arguments, const Client* except) {
  auto payload = wire::EncodeNotify(type, std::span(arguments.begin(), arguments.size()));
  if (payload) SendToChannel(channel, wire::PacketType::Notify, *payload, except);
}

void Server::Drop(Connection& conn, wire::StatusCode status, const std::string& why) {
  Bytes payload = wire::EncodeDisconnect(static_cast<std::uint8_t>(status), why);
  Send(conn, wire::PacketType::Disconnect, payload);
  (void)conn.Flush();
  Close(conn, "disconnected: " + why);
}

void Server::Close(Connection& conn, const std::string& why) {
  log_.Info(conn.Peer(), "closed: " + why);
  if (conn.client) {
    SignOff(*conn.client, {});
    conn.client = nullptr;
  }
  loop_.Unwatch(conn.Socket());
  auto it = connections_.find(conn.Id());
  closed_.push_back(std::move(it->second));
  connections_.erase(it);
}

void Server::ReapClosed() { closed_.clear(); }

void Server::FlushAll() {
  std::vector<Connection*> failed;
  std::vector<std::string> reasons;
  for (auto& [id, conn] : connections_) {
    if (conn->Queued() > 0) {
      if (auto flushed = conn->Flush(); !flushed) {
        failed.push_back(conn.get());
        reasons.push_back(flushed.ErrorText());
      }
    }
  }
  for (std::size_t i = 0; i < failed.size(); ++i) Close(*failed[i], reasons[i]);
  std::vector<Connection*> overflowed;
  for (auto& [id, conn] : connections_)
    if (!conn->failure.empty()) overflowed.push_back(conn.get());
  for (Connection* conn : overflowed) Drop(*conn, wire::StatusCode::ResourceLimit, conn->failure);
  std::vector<Connection*> quitting;
  for (auto& [id, conn] : connections_)
    if (conn->closing && conn->Queued() == 0) quitting.push_back(conn.get());
  for (Connection* conn : quitting) Close(*conn, "client quit");
}

void Server::UpdateReading() {
  bool pause = false;
  for (auto& [id, conn] : connections_) pause = pause || conn->Queued() > kPauseReadingAbove;
  readingPaused_ = pause;
  for (auto& [id, conn] : connections_) {
    short events = static_cast<short>((pause || conn->closing ? 0 : POLLIN) | (conn->Queued() > 0 ? POLLOUT : 0));
    loop_.SetEvents(conn->Socket(), events);
  }
}

void Server::Housekeeping() {
  auto now = Connection::Clock::now();
  std::vector<std::pair<Connection*, std::string>> expired;
  for (auto& [id, conn] : connections_) {
    if (conn->phase != Phase::Registered &&
        now - conn->connectedAt > std::chrono::seconds(options_.handshakeTimeoutSecs))
      expired.emplace_back(conn.get(), "Key exchange and registration timed out");
    else if (conn->phase == Phase::Registered && options_.idleTimeoutSecs > 0 &&
             now - conn->lastReceived > std::chrono::seconds(options_.idleTimeoutSecs))
      expired.emplace_back(conn.get(), "Idle time-out");
    else if (conn->Queued() > 0 && now - conn->LastWrite() > kStallTimeout)
      expired.emplace_back(conn.get(), "Client does not read what it is sent");
  }
  for (auto& [conn, why] : expired) Drop(*conn, wire::StatusCode::Timedout, why);
}

void Server::SendHeartbeats() {
  for (auto& [id, conn] : connections_)
    if (conn->phase == Phase::Registered) Send(*conn, wire::PacketType::Heartbeat, {});
}

void Server::DisconnectAll(const std::string& why) {
  // Everyone leaves at once: no sign-off notices or new channel keys for clients that are going too.
  for (auto& [id, conn] : connections_) conn->client = nullptr;
  std::vector<Connection*> all;
  for (auto& [id, conn] : connections_) all.push_back(conn.get());
  for (Connection* conn : all) Drop(*conn, wire::StatusCode::Ok, why);
  ReapClosed();
}

}  // namespace silc::server
