// SPDX-License-Identifier: Apache-2.0
#include "server/tests/ScriptedClient.h"

#include <arpa/inet.h>
#include <algorithm>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include "silc/ske/ConnAuth.h"
#include "silc/ske/Initiator.h"
#include "silc/ske/Rekey.h"
#include "silc/wire/ChannelKey.h"
#include "silc/wire/Registration.h"

namespace silc::server::testing {

namespace {
const keys::KeyPair& TestKey() {
  static const keys::KeyPair key =
      *keys::KeyPair::Generate(keys::DefaultIdentifier("tester", "localhost", "Test Client"));
  return key;
}

}  // namespace

const keys::PublicKey& ScriptedClient::OwnKey() { return TestKey().Public(); }

ScriptedClient::ScriptedClient(std::uint16_t port, const std::string& address) {
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(port);
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(port);
  bool isV4 = ::inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1;
  if (!isV4 && ::inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) != 1) return;
  Fd fd(::socket(isV4 ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  auto* addr = isV4 ? reinterpret_cast<sockaddr*>(&v4) : reinterpret_cast<sockaddr*>(&v6);
  if (::connect(fd.Get(), addr, isV4 ? sizeof v4 : sizeof v6) != 0) return;
  int one = 1;
  ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fd_ = std::move(fd);
}

void ScriptedClient::SendRaw(ByteView bytes) {
  std::size_t done = 0;
  while (done < bytes.size() && fd_.Get() >= 0) {
    ssize_t n = ::send(fd_.Get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

Bytes ScriptedClient::EncodePacket(wire::PacketType type, ByteView data, const wire::Id& dst) {
  auto bytes = sender_.Encode(wire::OutgoingPacket{type, 0, clientId_, dst, data});
  return bytes ? std::move(*bytes) : Bytes{};
}

void ScriptedClient::PumpOnce(std::chrono::milliseconds limit) {
  pollfd p{fd_.Get(), POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return;
  std::uint8_t buffer[65536];
  ssize_t n = ::recv(fd_.Get(), buffer, sizeof buffer, 0);
  if (n <= 0) {
    closed_ = true;
    return;
  }
  if (!reader_.Feed(ByteView(buffer, static_cast<std::size_t>(n)))) {
    closed_ = true;
    return;
  }
  for (;;) {
    auto next = reader_.Next();
    if (!next || !next->has_value()) {
      if (!next) closed_ = true;
      return;
    }
    Handle(std::move(**next));
  }
}

void ScriptedClient::Handle(wire::Packet packet) {
  switch (packet.type) {
    case wire::PacketType::ChannelKey: {
      auto payload = wire::DecodeChannelKey(packet.data);
      if (!payload) return;
      auto key = wire::ChannelKey::Create(payload->cipher, payload->key, "hmac-sha1-96");
      if (key) keys_.push_back(std::move(*key));
      ++channelKeys_;
      return;
    }
    case wire::PacketType::ChannelMessage: {
      auto sender = wire::ClientId::From(packet.src);
      auto channel = wire::ChannelId::From(packet.dst);
      if (!sender || !channel) return;
      for (auto key = keys_.rbegin(); key != keys_.rend(); ++key) {
        if (auto message = key->Decrypt(packet.data, *sender, *channel)) {
          Received received{packet.src, std::move(message->data)};
          if (onMessage_) onMessage_(received);
          else messages_.push_back(std::move(received));
          return;
        }
      }
      return;
    }
    case wire::PacketType::Disconnect: {
      auto payload = wire::DecodeDisconnect(packet.data);
      if (payload) disconnect_ = Disconnect{payload->status, std::string(payload->message)};
      return;
    }
    default:
      inbox_.push_back(std::move(packet));
  }
}

std::optional<wire::Packet> ScriptedClient::TakeMatching(const std::function<bool(const wire::Packet&)>& match,
                                                          std::chrono::milliseconds limit) {
  std::optional<wire::Packet> found;
  PumpUntil(
      [&] {
        auto it = std::find_if(inbox_.begin(), inbox_.end(), match);
        if (it == inbox_.end()) return false;
        found = std::move(*it);
        inbox_.erase(it);
        return true;
      },
      limit);
  return found;
}

std::optional<wire::Packet> ScriptedClient::TakePacket(wire::PacketType type, std::chrono::milliseconds limit) {
  return TakeMatching([type](const wire::Packet& p) { return p.type == type; }, limit);
}

bool ScriptedClient::Drive(ske::Machine& machine, ske::Step step) {
  for (;;) {
    for (const ske::Effect& effect : step.effects) {
      bool done = true;
      if (effect.kind == ske::Effect::Kind::Send) {
        SendPacket(effect.packet.type, effect.packet.payload, serverId_);
      } else if (effect.kind == ske::Effect::Kind::InstallSendKeys) {
        done = sender_.SetKeys(effect.keys).Ok();
      } else {
        done = reader_.SetKeys(effect.keys).Ok();
      }
      if (!done) return false;
    }
    if (step.Done()) return true;
    if (step.Failed()) return false;
    auto packet = TakeMatching(
        [](const wire::Packet& p) {
          using T = wire::PacketType;
          return p.type == T::Success || p.type == T::Failure || p.type == T::Rekey || p.type == T::RekeyDone ||
                 (p.type >= T::KeyExchange && p.type <= T::ConnectionAuth);
        },
        kWait);
    if (!packet) return false;
    if (serverId_.Empty()) serverId_ = packet->src;
    step = machine.Receive(static_cast<std::uint8_t>(packet->type), packet->data);
  }
}

bool ScriptedClient::Register(const std::string& username, const std::string& nickname, bool pfs) {
  if (!Connected()) return false;
  ske::InitiatorConfig config;
  config.keyPair = &TestKey();
  config.pfs = pfs;
  config.proposal = proposal;
  ske::Initiator exchange(std::move(config));
  if (!Drive(exchange, exchange.Start())) return false;
  session_ = exchange.Result();
  ske::AuthClient auth(*session_, authentication);
  if (!Drive(auth, auth.Start())) return false;
  auto newClient = wire::EncodeNewClient(username, "Test " + username, nickname);
  if (!newClient) return false;
  SendPacket(wire::PacketType::NewClient, *newClient, serverId_);
  auto newId = TakePacket(wire::PacketType::NewId, kWait);
  if (!newId) return false;
  auto id = wire::DecodeNewId(newId->data);
  if (!id) return false;
  clientId_ = *id;
  return true;
}

bool ScriptedClient::Rekey() {
  ske::RekeyInitiator rekey(*session_);
  if (!Drive(rekey, rekey.Start())) return false;
  session_->keys = rekey.NewKeys();
  return true;
}

std::optional<wire::CommandPayload> ScriptedClient::Command(wire::CommandId command,
                                                            std::vector<wire::Argument> arguments,
                                                            std::chrono::milliseconds limit) {
  ident_ = wire::NextCommandIdent(ident_);
  auto payload = wire::EncodeCommand(command, ident_, arguments);
  if (!payload) return std::nullopt;
  SendPacket(wire::PacketType::Command, *payload, serverId_);
  replies_.clear();
  replyBytes_.clear();
  for (;;) {
    auto reply = TakePacket(wire::PacketType::CommandReply, limit);
    if (!reply) return std::nullopt;
    replyBytes_.push_back(std::move(reply->data));
    auto decoded = wire::DecodeCommand(replyBytes_.back());
    if (!decoded || decoded->ident != ident_) continue;
    replies_.push_back(*decoded);
    auto status = wire::DecodeStatus(decoded->arguments.Get(1).value_or(ByteView{}));
    if (!status || status->status == 0 || status->status >= 3) break;
  }
  return replies_.front();
}

bool ScriptedClient::Join(const std::string& channel) {
  Bytes self = wire::EncodeIdPayload(clientId_);
  auto reply = Command(wire::CommandId::Join, {{1, AsBytes(channel)}, {2, self}});
  if (!reply) return false;
  auto status = wire::DecodeStatus(reply->arguments.Get(1).value_or(ByteView{}));
  auto keyArg = reply->arguments.Get(7);
  if (!status || status->status != 0 || !keyArg) return false;
  auto payload = wire::DecodeChannelKey(*keyArg);
  if (!payload) return false;
  auto key = wire::ChannelKey::Create(payload->cipher, payload->key, "hmac-sha1-96");
  if (!key) return false;
  keys_.push_back(std::move(*key));
  channelId_ = payload->channel.AsId();
  return true;
}

Bytes ScriptedClient::EncodeChannelMessage(ByteView data) {
  auto sender = wire::ClientId::From(clientId_);
  auto channel = wire::ChannelId::From(channelId_);
  if (keys_.empty() || !sender || !channel) return {};
  auto payload = keys_.back().Encrypt(wire::MessageFlag::Data, data, *sender, *channel);
  if (!payload) return {};
  return EncodePacket(wire::PacketType::ChannelMessage, *payload, channelId_);
}

bool ScriptedClient::SendChannelMessage(ByteView data) {
  Bytes packet = EncodeChannelMessage(data);
  if (packet.empty()) return false;
  SendRaw(packet);
  return true;
}

bool ScriptedClient::WaitForMessages(std::size_t count, std::chrono::milliseconds limit) {
  return PumpUntil([&] { return messages_.size() >= count; }, limit);
}

std::optional<wire::Packet> ScriptedClient::WaitForNotify(wire::NotifyType type, std::chrono::milliseconds limit) {
  return TakeMatching(
      [type](const wire::Packet& p) {
        if (p.type != wire::PacketType::Notify) return false;
        auto notify = wire::DecodeNotify(p.data);
        return notify && notify->type == type;
      },
      limit);
}

std::optional<ScriptedClient::Disconnect> ScriptedClient::WaitForClose(std::chrono::milliseconds limit) {
  PumpUntil([&] { return closed_; }, limit);
  return disconnect_;
}

}  // namespace silc::server::testing
