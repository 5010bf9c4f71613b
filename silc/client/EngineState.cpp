// SPDX-License-Identifier: Apache-2.0
// The engine's core: the connection's phases, the input split into packets and dispatched, the output, the timers
// and the ends of the connection.
#include "silc/client/EngineState.h"

#include <algorithm>
#include <string>
#include <utility>

#include "silc/wire/Registration.h"

namespace silc::client {

EngineState::EngineState(const Events& events, EngineSettings settings)
    : events_(events), settings_(std::move(settings)) {}

void EngineState::Consumed(std::size_t n, TimePoint now) {
  now_ = now;
  out_.Take(n);
  keyExchange_.Written(out_.Taken(), now);
  SendQueued();
}

bool EngineState::AwaitingAcknowledgement() const {
  return !outgoing_.empty() && outgoing_.front().end <= out_.Taken();
}

wire::OutputQueue EngineState::TakeOutput() {
  SendQueued(kEverything);
  return std::exchange(out_, {});
}

void EngineState::Start(TimePoint now) {
  now_ = now;
  if (phase_ != Phase::Idle) return;
  phase_ = Phase::BringUp;
  bringUp_.Start();
}

void EngineState::Registered(const wire::Id& client, std::string_view nickname) {
  localId_ = client;
  localClientId_ = wire::ClientId::From(client);
  self_ = entries_.AddClient(client.Raw());
  self_->nickname = std::string(nickname);
  self_->username = settings_.username;
  self_->realname = settings_.realname;
  phase_ = Phase::Connected;
  rekeyAt_ = now_ + settings_.rekeyInterval;
}

void EngineState::Receive(ByteView data, TimePoint now) {
  now_ = now;
  if (phase_ == Phase::Closed || phase_ == Phase::Idle) return;
  if (!data.empty()) Heard(now);
  if (Status fed = reader_.Feed(data); !fed) return Fail(ConnectionStatus::ErrorProtocol, fed.ErrorText());
  while (phase_ != Phase::Closed) {
    auto packet = reader_.Next();
    if (!packet) return Fail(ConnectionStatus::ErrorProtocol, "bad packet from the server: " + packet.ErrorText());
    if (!packet->has_value()) break;
    if (phase_ == Phase::Connected) NoteJoin(**packet);
    Dispatch(**packet);
  }
  AskUnasked();
}

void EngineState::Send(wire::PacketType type, ByteView data, std::uint8_t flags) {
  SendTo(type, serverId_, data, flags);
}

void EngineState::SendTo(wire::PacketType type, const wire::Id& dst, ByteView data, std::uint8_t flags) {
  if (phase_ == Phase::Closed) return;
  wire::OutgoingPacket packet{type, flags, localId_, dst, data};
  if (Status sent = sender_.Encode(packet, out_.Buffer()); !sent)
    return Say(MessageType::Error, "cannot send: " + sent.ErrorText());
  if (type == wire::PacketType::ChannelMessage) out_.EndMessage();
}

void EngineState::Dispatch(const wire::Packet& packet) {
  using wire::PacketType;
  if (phase_ != Phase::Connected) return bringUp_.Receive(packet);
  // Channel messages keep their order too, but are read on arrival first (OnChannelMessage).
  const bool ordered = packet.type == PacketType::Notify || packet.type == PacketType::PrivateMessage;
  if (ordered && BehindHeldWork()) return HoldPacket(packet);
  switch (packet.type) {
    case PacketType::CommandReply: return OnCommandReply(packet);
    case PacketType::Notify: return OnNotify(packet);
    case PacketType::ChannelMessage: return OnChannelMessage(packet);
    case PacketType::PrivateMessage: return OnPrivateMessage(packet);
    case PacketType::ChannelKey: return OnChannelKey(packet);
    case PacketType::Rekey:
    case PacketType::RekeyDone:
    case PacketType::KeyExchange1:
    case PacketType::KeyExchange2: return keyExchange_.OnRekeyPacket(*this, packet);
    case PacketType::Disconnect: {
      auto disconnect = wire::DecodeDisconnect(packet.data);
      if (!disconnect) return EndConnected(0, "the server disconnected");
      return EndConnected(disconnect->status, disconnect->message);
    }
    default: return;  // HEARTBEAT and everything a client has no use for
  }
}

TimePoint EngineState::NextTimer() const {
  TimePoint next = std::min({bringUp_.NextTimer(), rekeyAt_, keyExchange_.Deadline(), LivenessTimer()});
  for (const auto& [ident, pending] : pending_) next = std::min(next, pending.deadline);
  for (const auto& [id, ring] : channelKeys_) next = std::min(next, ring.NextExpiry());
  if (!queued_.empty() && Settling()) next = std::min(next, settledAt_);
  return phase_ == Phase::Closed ? TimePoint::max() : next;
}

void EngineState::OnTimer(TimePoint now) {
  now_ = now;
  if (phase_ == Phase::Closed) return;
  if (phase_ != Phase::Connected) return bringUp_.OnTimer();
  for (auto& [id, ring] : channelKeys_) ring.Expire(now);
  ExpireCommands(now);
  AskUnasked();
  if (now >= keyExchange_.Deadline())
    return EndConnected(0, "re-key timed out: the server did not answer within " +
                               std::to_string(KeyExchangeStep::kRekeyTimeout.count()) +
                               " s of our re-key packet going out");
  if (now >= rekeyAt_) StartRekey(now);
  CheckLiveness(now);
  SendQueued();
}

void EngineState::StartRekey(TimePoint now) {
  rekeyAt_ = now + settings_.rekeyInterval;
  keyExchange_.StartRekey(*this);
}

void EngineState::Fail(ConnectionStatus status, std::string_view why) {
  if (phase_ == Phase::Closed) return;
  if (phase_ == Phase::Connected) return EndConnected(0, why);
  phase_ = Phase::Closed;
  Say(MessageType::Error, why);
  events_.Connected(status);
}

void EngineState::EndConnected(std::uint8_t status, std::string_view message) {
  if (phase_ == Phase::Closed) return;
  if (phase_ != Phase::Connected) {
    Say(MessageType::Error, message);
    return Fail(ConnectionStatus::ErrorProtocol, "the server closed the connection during the bring-up");
  }
  phase_ = Phase::Closed;
  events_.Disconnected(status, message);
}

void EngineState::TransportClosed(std::string_view reason) {
  if (phase_ == Phase::Connected) return EndConnected(0, reason);
  Fail(ConnectionStatus::Error, reason);
}

}  // namespace silc::client
