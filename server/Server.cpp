// SPDX-License-Identifier: Apache-2.0
#include "server/Server.h"

#include <unistd.h>

#include <set>
#include <tuple>

#include "server/Handshake.h"
#include "server/Reload.h"
#include "silc/keys/KeyFiles.h"
#include "silc/wire/Registration.h"

namespace silc::server {

namespace {
// A client with more output than this waiting is not keeping up. While it still takes some, reading pauses
// from it and from the members of its channels, whose messages would only queue up for it; once it has taken
// nothing for kSlowReaderGrace it is dropped, and the others go on at their own pace.
constexpr std::size_t kQueueLimit = 1 << 20;
constexpr auto kSlowReaderGrace = std::chrono::seconds(2);
// A client over the limit counts as taking output while its output moved within this.
constexpr auto kTakingWindow = std::chrono::milliseconds(500);
// A client with less waiting whose output has not moved for this long is dropped too.
constexpr auto kStallTimeout = std::chrono::seconds(30);
// A connection that is to close gets this long to take what is queued for it, its DISCONNECT above all, and
// to close its end.
constexpr auto kCloseLinger = std::chrono::seconds(30);

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}
}  // namespace

Result<std::unique_ptr<Server>> Server::Create(Options options, keys::KeyPair key,
                                               std::shared_ptr<const Admission> admission, Log& log) {
  auto listening = Listen(options.address, options.port);
  if (!listening) return listening.TakeError();
  auto loop = EventLoop::Create();
  if (!loop) return loop.TakeError();
  std::unique_ptr<Server> server(new Server(std::move(options), std::move(key), std::move(admission), log,
                                            std::move(*listening), std::move(*loop)));
  Server* self = server.get();
  if (!server->loop_.Watch(server->listening_.fd.Get(), POLLIN, [self](short) { self->OnAccept(); }))
    return Error{"cannot watch the listening socket (epoll_ctl failed)"};
  return server;
}

Server::Server(Options options, keys::KeyPair key, std::shared_ptr<const Admission> admission, Log& log,
               Listening listening, EventLoop loop)
    : options_(std::move(options)),
      key_(std::move(key)),
      admission_(std::move(admission)),
      log_(log),
      listening_(std::move(listening)),
      serverName_(options_.serverName.empty() ? HostName() : options_.serverName),
      loop_(std::move(loop)),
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
  loop_.Run();
  DisconnectAll("Server is shutting down");
}

void Server::Reconfigure(const Options& next, std::shared_ptr<const Admission> admission) {
  for (const SettingChange& change : ChangedSettings(options_, next)) {
    if (change.live) log_.Info("reload", change.name + ": " + change.text);
    else log_.Warning("reload", change.name + " changed (" + change.text + "): takes effect after a restart");
  }
  // The key pair in use stays until a restart, also when its files were replaced.
  auto onDisk = keys::LoadPublicKey(next.publicKeyFile);
  if (!onDisk)
    log_.Warning("reload", "cannot read the public key: " + onDisk.ErrorText() + "; the key pair in use stays");
  else if (!(*onDisk == key_.Public()))
    log_.Warning("reload", "the key pair in " + next.publicKeyFile + " changed: it is used after a restart");
  options_ = LiveSettings(options_, next);
  log_.SetVerbose(options_.verbose);
  admission_ = std::move(admission);
  log_.Info("reload", "done; new clients get in with " + admission_->Describe());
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
    const bool watched = loop_.Watch(ref.Socket(), POLLIN, [this, id](short revents) {
      if (auto it = connections_.find(id); it != connections_.end()) OnSocket(*it->second, revents);
    });
    if (!watched) {
      Close(ref, "cannot watch the connection (epoll_ctl failed)");
      continue;
    }
    if (connections_.size() > options_.maxConnections) {
      Drop(ref, wire::StatusCode::ResourceLimit, "Server is full");
      continue;
    }
    ref.handshake = std::make_unique<Handshake>(key_, kVersion, admission_);
  }
}

void Server::OnSocket(Connection& conn, short revents) {
  // A client that hung up or reset the link may still have sent packets that wait unread, also while reading
  // from it is paused: they are read before the connection closes at its end of stream or read error.
  if (revents & (POLLIN | POLLHUP | POLLERR)) {
    ReadPackets(conn);
    if (!connections_.contains(conn.Id())) return;
  }
  if (revents & POLLOUT) {
    if (auto flushed = conn.Flush(); !flushed) CloseAfterInput(conn, flushed.ErrorText());
  }
}

bool Server::ReadPackets(Connection& conn) {
  if (conn.closing) {
    if (auto read = conn.DiscardInput(); !read) Close(conn, conn.closeWhy);
    return false;
  }
  auto read = conn.ReadSocket();
  if (!read) {
    Close(conn, read.ErrorText());
    return false;
  }
  while (connections_.contains(conn.Id()) && !conn.closing) {
    auto next = conn.NextPacket();
    if (!next) {
      Drop(conn, wire::StatusCode::OperationAllowed, "Bad packet: " + next.ErrorText());
      return false;
    }
    if (!next->has_value()) return *read > 0;
    wire::Packet& packet = **next;
    log_.Packet(conn.Peer(), [&] {
      return "received " + std::string(wire::PacketTypeName(static_cast<std::uint8_t>(packet.type))) + ", " +
             std::to_string(packet.data.size()) + " bytes";
    });
    HandlePacket(conn, packet);
  }
  return false;
}

void Server::CloseAfterInput(Connection& conn, const std::string& why) {
  ConnectionId id = conn.Id();
  while (connections_.contains(id) && ReadPackets(conn)) {
  }
  if (connections_.contains(id)) Close(conn, why);
}

void Server::Send(Connection& conn, wire::PacketType type, ByteView data, const wire::Id& dst) {
  log_.Packet(conn.Peer(), [&] {
    return "sending " + std::string(wire::PacketTypeName(static_cast<std::uint8_t>(type))) + ", " +
           std::to_string(data.size()) + " bytes";
  });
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

void Server::Drop(Connection& conn, wire::StatusCode status, const std::string& why, Log::Priority priority) {
  if (conn.client) {
    SignOff(*conn.client, {});
    conn.client = nullptr;
  }
  conn.heldCommands.clear();
  log_.Write(priority, conn.Peer(), "dropping: " + why);
  Bytes payload = wire::EncodeDisconnect(static_cast<std::uint8_t>(status), why);
  Send(conn, wire::PacketType::Disconnect, payload);
  CloseWhenWritten(conn, "disconnected: " + why);
}

void Server::CloseWhenWritten(Connection& conn, const std::string& why) {
  conn.closing = true;
  conn.closeWhy = why;
  conn.closeBy = Connection::Clock::now() + kCloseLinger;
  if (auto flushed = conn.Flush(); !flushed) return Close(conn, flushed.ErrorText());
  if (conn.Queued() == 0) conn.ShutdownOutput();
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
  for (std::size_t i = 0; i < failed.size(); ++i) CloseAfterInput(*failed[i], reasons[i]);
  std::vector<Connection*> overflowed;
  for (auto& [id, conn] : connections_)
    if (!conn->failure.empty() && !conn->closing) overflowed.push_back(conn.get());
  for (Connection* conn : overflowed) Drop(*conn, wire::StatusCode::ResourceLimit, conn->failure);
  for (auto& [id, conn] : connections_)
    if (conn->closing && conn->Queued() == 0) conn->ShutdownOutput();
}

void Server::UpdateReading() {
  auto now = Connection::Clock::now();
  std::set<ConnectionId> paused;
  for (auto& [id, conn] : connections_) {
    if (conn->heldCommands.size() >= Connection::kMaxHeldCommands) paused.insert(id);
    if (conn->closing || conn->Queued() <= kQueueLimit || now - conn->OutputMoved() > kTakingWindow) continue;
    paused.insert(id);
    if (!conn->client) continue;
    for (const Channel* channel : conn->client->channels)
      for (const Member& member : channel->members) paused.insert(member.client->connection);
  }
  for (auto& [id, conn] : connections_) {
    short events = static_cast<short>((paused.contains(id) ? 0 : POLLIN) | (conn->Queued() > 0 ? POLLOUT : 0));
    loop_.SetEvents(conn->Socket(), events);
  }
}

void Server::Housekeeping() {
  auto now = Connection::Clock::now();
  std::vector<Connection*> lingered;
  std::vector<std::tuple<Connection*, wire::StatusCode, std::string>> expired;
  for (auto& [id, conn] : connections_) {
    auto still = now - conn->OutputMoved();
    if (conn->closing) {
      if (now > conn->closeBy) lingered.push_back(conn.get());
    } else if (conn->phase != Phase::Registered &&
               now - conn->connectedAt > std::chrono::seconds(options_.handshakeTimeoutSecs)) {
      expired.emplace_back(conn.get(), wire::StatusCode::Timedout, "Key exchange and registration timed out");
    } else if (conn->phase == Phase::Registered && options_.idleTimeoutSecs > 0 &&
               now - conn->lastReceived > std::chrono::seconds(options_.idleTimeoutSecs)) {
      expired.emplace_back(conn.get(), wire::StatusCode::Timedout, "Idle time-out");
    } else if (conn->Queued() > kQueueLimit && still > kSlowReaderGrace) {
      expired.emplace_back(conn.get(), wire::StatusCode::ResourceLimit,
                           "Client does not read what it is sent: " + std::to_string(conn->Queued() >> 10) +
                               " KB waiting, none taken for " +
                               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(still).count()) + " s");
    } else if (conn->Queued() > 0 && still > kStallTimeout) {
      expired.emplace_back(conn.get(), wire::StatusCode::Timedout, "Client does not read what it is sent");
    }
  }
  for (Connection* conn : lingered)
    Close(*conn, conn->closeWhy + (conn->Queued() > 0 ? " (output not all taken)" : ""));
  for (auto& [conn, status, why] : expired) Drop(*conn, status, why);
  // Checked every second, so that a reload that changes the interval (or turns heartbeats on) takes effect.
  if (options_.heartbeatSecs > 0 && now - lastHeartbeat_ >= std::chrono::seconds(options_.heartbeatSecs)) {
    SendHeartbeats();
    lastHeartbeat_ = now;
  }
}

void Server::SendHeartbeats() {
  for (auto& [id, conn] : connections_)
    if (conn->phase == Phase::Registered && !conn->closing) Send(*conn, wire::PacketType::Heartbeat, {});
}

void Server::DisconnectAll(const std::string& why) {
  // Everyone leaves at once: no sign-off notices or new channel keys for clients that are going too.
  for (auto& [id, conn] : connections_) conn->client = nullptr;
  std::vector<Connection*> all;
  for (auto& [id, conn] : connections_) all.push_back(conn.get());
  for (Connection* conn : all)
    if (!conn->closing) Drop(*conn, wire::StatusCode::Ok, why);
  // No loop runs any more to write what the sockets did not take at once.
  all.clear();
  for (auto& [id, conn] : connections_) all.push_back(conn.get());
  for (Connection* conn : all) Close(*conn, conn->closeWhy);
  ReapClosed();
}

}  // namespace silc::server
