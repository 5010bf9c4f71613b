// SPDX-License-Identifier: Apache-2.0
#include "silc/client/Engine.h"

#include <utility>

#include "silc/client/EngineState.h"

namespace silc::client {

Engine::Engine(const Events& events, EngineSettings settings)
    : state_(std::make_unique<EngineState>(events, std::move(settings))) {}

Engine::~Engine() = default;

void Engine::Start(TimePoint now) { state_->Start(now); }
void Engine::Receive(ByteView data, TimePoint now) { state_->Receive(data, now); }
bool Engine::TakesInput() const { return state_->TakesInput(); }
void Engine::TransportClosed(std::string_view reason) { state_->TransportClosed(reason); }
void Engine::Abandon() { state_->Abandon(); }

ByteView Engine::Output() const { return state_->Output(); }
void Engine::Consumed(std::size_t n, TimePoint now) { state_->Consumed(n, now); }
std::size_t Engine::QueuedBytes() const { return state_->QueuedBytes(); }
wire::OutputQueue Engine::TakeOutput() { return state_->TakeOutput(); }
std::uint64_t Engine::Written() const { return state_->Written(); }
bool Engine::AwaitingAcknowledgement() const { return state_->AwaitingAcknowledgement(); }
void Engine::Acknowledged(std::uint64_t position) { state_->Acknowledged(position); }
Undelivered Engine::TakeUndelivered() { return state_->TakeUndelivered(); }

TimePoint Engine::NextTimer() const { return state_->NextTimer(); }
void Engine::OnTimer(TimePoint now) { state_->OnTimer(now); }
bool Engine::Finished() const { return state_->Finished(); }
bool Engine::Connected() const { return state_->Connected(); }
const Refusal* Engine::Refused() const { return state_->Refused(); }
ByteView Engine::LocalId() const { return state_->LocalId(); }

std::uint16_t Engine::SendCommand(std::uint8_t command, std::uint16_t ident, std::span<const CommandArgument> args) {
  return state_->SendApplicationCommand(command, ident, args);
}
bool Engine::SendChannelMessage(ChannelEntry* channel, std::uint16_t flags, ByteView message) {
  return state_->SendChannelMessage(channel, flags, message);
}
std::size_t Engine::MaxChannelMessage(const ChannelEntry* channel) { return state_->MaxChannelMessage(channel); }

bool Engine::SendPrivateMessage(ByteView recipient, std::uint16_t flags, ByteView message) {
  return state_->SendPrivateMessage(recipient, flags, message);
}

bool Engine::SendChannelEntity(ChannelEntry* channel, std::uint16_t flags, Bytes entity) {
  return state_->SendChannelEntity(channel, flags, std::move(entity));
}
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

}  // namespace silc::client
