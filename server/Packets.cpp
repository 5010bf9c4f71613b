// SPDX-License-Identifier: Apache-2.0
#include <algorithm>

#include "server/Handshake.h"
#include "server/Server.h"
#include "silc/wire/NamePrep.h"
#include "silc/wire/Registration.h"

namespace silc::server {

namespace {
constexpr std::size_t kMaxUsername = 128;

std::string HostOf(const std::string& peer) {
  if (peer.starts_with("[")) return peer.substr(1, peer.find(']') - 1);
  return peer.substr(0, peer.rfind(':'));
}

std::string Cut(std::string_view text, std::size_t max) { return std::string(text.substr(0, max)); }
}  // namespace

void Server::HandlePacket(Connection& conn, wire::Packet& packet) {
  if (packet.type == wire::PacketType::Disconnect) {
    auto payload = wire::DecodeDisconnect(packet.data);
    return Close(conn, "client disconnected" + (payload ? ": " + std::string(payload->message) : std::string()));
  }
  if (conn.closing) return;
  switch (conn.phase) {
    case Phase::KeyExchange:
      return HandleHandshake(conn, packet);
    case Phase::Registration:
      if (packet.type == wire::PacketType::NewClient) return HandleNewClient(conn, packet);
      if (packet.type == wire::PacketType::Command) {
        auto cmd = wire::DecodeCommand(packet.data);
        if (cmd) ReplyError(conn, cmd->command, cmd->ident, wire::StatusCode::NotRegistered);
        return;
      }
      if (packet.type == wire::PacketType::Rekey || conn.rekey) return HandleRekey(conn, packet);
      return log_.Packet(conn.Peer(), "ignored before registration");
    case Phase::Registered:
      return HandleRegistered(conn, packet);
  }
}

bool Server::ApplyEffects(Connection& conn, const std::vector<ske::Effect>& effects) {
  for (const ske::Effect& effect : effects) {
    Status done = Done{};
    switch (effect.kind) {
      case ske::Effect::Kind::Send: {
        wire::PacketType type = effect.packet.type;
        std::uint8_t flags = effect.packet.longPad ? wire::PacketFlag::LongPad : 0;
        log_.Packet(conn.Peer(), "sending " + std::string(wire::PacketTypeName(static_cast<std::uint8_t>(type))));
        done = conn.Queue(wire::OutgoingPacket{type, flags, ServerId(), {}, effect.packet.payload});
        break;
      }
      case ske::Effect::Kind::InstallSendKeys:
        done = conn.Sender().SetKeys(effect.keys);
        break;
      case ske::Effect::Kind::InstallReceiveKeys:
        done = conn.Reader().SetKeys(effect.keys);
        break;
    }
    if (!done) {
      Drop(conn, wire::StatusCode::KeyExchangeFailed, "Key exchange failed: " + done.ErrorText());
      return false;
    }
  }
  return true;
}

void Server::HandleHandshake(Connection& conn, wire::Packet& packet) {
  ske::Step step = conn.handshake->OnPacket(packet);
  if (!ApplyEffects(conn, step.effects)) return;
  // A refused client has had its FAILURE; the DISCONNECT that follows carries status 52, as deployed servers send.
  if (step.Failed() && conn.handshake->Authenticating())
    return Drop(conn, wire::StatusCode::KeyExchangeFailed, "Authentication failed: " + step.error.reason,
                Log::Priority::Warning);
  if (step.Failed())
    return Drop(conn, wire::StatusCode::KeyExchangeFailed, "Key exchange failed: " + step.error.reason);
  if (step.Done()) {
    conn.session = conn.handshake->Session();
    log_.Info(conn.Peer(), "key exchange and authentication done: " + conn.session->keys.cipher + ", " +
                               conn.session->keys.hmac);
    conn.phase = Phase::Registration;
  }
}

void Server::HandleNewClient(Connection& conn, wire::Packet& packet) {
  if (!packet.src.Empty()) return log_.Packet(conn.Peer(), "NEW_CLIENT with a source ID ignored");
  auto payload = wire::DecodeNewClient(packet.data);
  if (!payload) return Drop(conn, wire::StatusCode::IncompleteInformation, "Bad NEW_CLIENT: " + payload.ErrorText());
  std::string user = Cut(payload->username, kMaxUsername);
  std::string username = user.find('@') == std::string::npos ? user + "@" + HostOf(conn.Peer()) : user;
  std::string realname = payload->realName.empty() ? user : std::string(payload->realName);
  std::string nickname = payload->nickname.empty() ? user.substr(0, user.find('@')) : std::string(payload->nickname);
  // A nickname that does not prepare is incomplete information; one that does can only fail for want of a free
  // client ID, which silcd calls a bad nickname.
  const auto refused = wire::PrepareIdentifier(nickname) ? wire::StatusCode::BadNickname
                                                         : wire::StatusCode::IncompleteInformation;
  auto client = registry_.AddClient(conn.Id(), nickname, username, realname);
  if (!client) return Drop(conn, refused, "Cannot register '" + nickname + "': " + client.ErrorText());
  conn.client = *client;
  if (const auto& key = conn.session->peerKey) {
    conn.client->publicKey = key->Blob();
    conn.client->fingerprint = key->Fingerprint();
  }
  conn.handshake.reset();
  conn.phase = Phase::Registered;
  Send(conn, wire::PacketType::NewId, wire::EncodeNewId(ClientIdOf(*conn.client)));
  log_.Info(conn.Peer(), "registered " + nickname + " (" + username + ")");
  SendWelcome(conn);
}

void Server::SendWelcome(Connection& conn) {
  const Client& client = *conn.client;
  std::string clients = std::to_string(registry_.ClientCount());
  const std::string lines[] = {
      "Welcome to the SILC Network " + client.username,
      "Your host is " + serverName_ + ", running version " + kSoftwareVersion,
      "There are " + clients + " clients, 1 servers and 0 routers in SILC Network",
      "There are " + clients + " clients on 1 servers in our cell",
      "I have " + clients + " clients and " + std::to_string(registry_.ChannelCount()) + " channels formed",
      "Your connection is secured with " + conn.session->keys.cipher + " cipher and " + conn.session->keys.hmac + " MAC",
      "Your current nickname is " + client.nickname,
  };
  for (const std::string& line : lines) SendNotify(conn, wire::NotifyType::None, {{1, AsBytes(line)}});
  if (!options_.motd.empty()) SendNotify(conn, wire::NotifyType::Motd, {{1, AsBytes(options_.motd)}});
}

void Server::HandleRegistered(Connection& conn, wire::Packet& packet) {
  // Clients speak only with their current client ID; anything else is dropped, as real servers do.
  if (packet.src != ClientIdOf(*conn.client)) return log_.Packet(conn.Peer(), "packet with a stale source ID ignored");
  switch (packet.type) {
    case wire::PacketType::Command:
      return HandleCommand(conn, packet.data);
    case wire::PacketType::ChannelMessage:
      return RelayChannelMessage(conn, packet);
    case wire::PacketType::PrivateMessage:
      return RelayPrivateMessage(conn, packet);
    case wire::PacketType::Rekey:
    case wire::PacketType::RekeyDone:
    case wire::PacketType::KeyExchange1:
    case wire::PacketType::Failure:
      return HandleRekey(conn, packet);
    default:
      return log_.Packet(conn.Peer(), "ignored");
  }
}

}  // namespace silc::server
