// SPDX-License-Identifier: Apache-2.0
#include "silc/client/Engine.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "silc/client/EngineState.h"
#include "silc/wire/Registration.h"

namespace silc::client {

Engine::Engine(const Events& events, EngineSettings settings)
    : state_(std::make_unique<EngineState>(events, std::move(settings))) {}

Engine::~Engine() = default;

void Engine::Start(TimePoint now) { state_->Start(now); }
void Engine::Receive(ByteView data, TimePoint now) { state_->Receive(data, now); }
bool Engine::TakesInput() const { return state_->TakesInput(); }
void Engine::TransportClosed(std::string_view reason) { state_->TransportClosed(reason); }
std::size_t Engine::MaxChannelMessage(const ChannelEntry* channel) { return state_->MaxChannelMessage(channel); }
void Engine::Abandon() { state_->phase_ = Phase::Closed; }

ByteView Engine::Output() const { return state_->out_.Pending(); }

void Engine::Consumed(std::size_t n, TimePoint now) {
  state_->now_ = now;
  state_->out_.Take(n);
  state_->keyExchange_.Written(state_->out_.Taken(), now);
  state_->SendQueued();
}

std::uint64_t Engine::Written() const { return state_->out_.Taken(); }
bool Engine::AwaitingAcknowledgement() const {
  return !state_->outgoing_.empty() && state_->outgoing_.front().end <= state_->out_.Taken();
}
void Engine::Acknowledged(std::uint64_t position) { state_->Acknowledged(position); }
Undelivered Engine::TakeUndelivered() { return state_->TakeUndelivered(); }

wire::OutputQueue Engine::TakeOutput() {
  state_->SendQueued(std::numeric_limits<std::size_t>::max());
  return std::exchange(state_->out_, {});
}

TimePoint Engine::NextTimer() const { return state_->NextTimer(); }
void Engine::OnTimer(TimePoint now) { state_->OnTimer(now); }
bool Engine::Finished() const { return state_->phase_ == Phase::Closed; }
bool Engine::Connected() const { return state_->phase_ == Phase::Connected; }
ByteView Engine::LocalId() const { return state_->localId_.Raw(); }

std::uint16_t Engine::SendCommand(std::uint8_t command, std::uint16_t ident, std::span<const CommandArgument> args) {
  return state_->SendApplicationCommand(command, ident, args);
}

bool Engine::SendChannelMessage(ChannelEntry* channel, std::uint16_t flags, ByteView message) {
  return state_->SendChannelMessage(channel, flags, message, Bytes(message.begin(), message.end()));
}

bool Engine::SendPrivateMessage(ByteView recipient, std::uint16_t flags, ByteView message) {
  return state_->SendPrivateMessage(recipient, flags, message);
}

bool Engine::SendChannelEntity(ChannelEntry* channel, std::uint16_t flags, Bytes entity) {
  return state_->SendChannelEntity(channel, flags, std::move(entity));
}

std::size_t Engine::QueuedBytes() const { return state_->QueuedBytes(); }

std::uint32_t Engine::AddChannelPrivateKey(ChannelEntry* channel, ByteView key) {
  return state_->AddChannelPrivateKey(channel, key);
}
bool Engine::RemoveChannelPrivateKey(ChannelEntry* channel, std::uint32_t handle) {
  return state_->RemoveChannelPrivateKey(channel, handle);
}
bool Engine::SetCurrentChannelPrivateKey(ChannelEntry* channel, std::uint32_t handle) {
  return state_->SetCurrentChannelPrivateKey(channel, handle);
}
bool Engine::SetChannelPrivateOnly(ChannelEntry* channel, bool on) { return state_->SetChannelPrivateOnly(channel, on); }
std::uint16_t Engine::SetChannelMode(ChannelEntry* channel, std::uint32_t mode) {
  return state_->SetChannelMode(channel, mode);
}

EngineState::EngineState(const Events& events, EngineSettings settings)
    : events_(events), settings_(std::move(settings)) {}

void EngineState::Receive(ByteView data, TimePoint now) {
  now_ = now;
  if (phase_ == Phase::Closed || phase_ == Phase::Idle) return;
  if (!data.empty()) Heard(now);
  if (Status fed = reader_.Feed(data); !fed) return Fail(ConnectionStatus::ErrorProtocol, fed.ErrorText());
  while (phase_ != Phase::Closed) {
    auto packet = reader_.Next();
    if (!packet) return Fail(ConnectionStatus::ErrorProtocol, "bad packet from the server: " + packet.ErrorText());
    if (!packet->has_value()) break;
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
  if (phase_ != Phase::Connected) return OnBringUpPacket(packet);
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
  TimePoint next = std::min({bringUpDeadline_, phaseDeadline_, rekeyAt_, keyExchange_.Deadline(), LivenessTimer()});
  for (const auto& [ident, pending] : pending_) next = std::min(next, pending.deadline);
  for (const auto& [id, ring] : channelKeys_) next = std::min(next, ring.NextExpiry());
  return phase_ == Phase::Closed ? TimePoint::max() : next;
}

void EngineState::OnTimer(TimePoint now) {
  now_ = now;
  if (phase_ != Phase::Connected) return OnBringUpTimer(now);
  for (auto& [id, ring] : channelKeys_) ring.Expire(now);
  ExpireCommands(now);
  AskUnasked();
  if (now >= keyExchange_.Deadline())
    return EndConnected(0, "re-key timed out: the server did not answer within " +
                               std::to_string(KeyExchangeStep::kRekeyTimeout.count()) +
                               " s of our re-key packet going out");
  if (now >= rekeyAt_) StartRekey(now);
  CheckLiveness(now);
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
