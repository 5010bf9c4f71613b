// SPDX-License-Identifier: Apache-2.0
#include "silc/client/KeyExchangeStep.h"

#include <algorithm>

#include "silc/client/EngineState.h"
#include "silc/ske/ConnAuth.h"
#include "silc/ske/Initiator.h"
#include "silc/ske/Rekey.h"
#include "silc/ske/Version.h"
#include "silc/wire/SignedPayload.h"

namespace silc::client {

struct KeyExchangeMachines {
  std::optional<ske::Initiator> initiator;
  std::optional<ske::Session> session;
  std::optional<ske::RekeyInitiator> rekeyInitiator;
  std::optional<ske::RekeyResponder> rekeyResponder;
};

KeyExchangeStep::KeyExchangeStep() : machines_(std::make_unique<KeyExchangeMachines>()) {}
KeyExchangeStep::~KeyExchangeStep() = default;

namespace {

// Carries out a machine's effects in order on the engine's transport; fails when keys could not be installed.
Status Apply(EngineState& engine, const ske::Step& step) {
  for (const ske::Effect& effect : step.effects) {
    Status installed = Done{};
    switch (effect.kind) {
      case ske::Effect::Kind::Send:
        engine.Send(effect.packet.type, effect.packet.payload, effect.packet.longPad ? wire::PacketFlag::LongPad : 0);
        break;
      case ske::Effect::Kind::InstallSendKeys: installed = engine.InstallSendKeys(effect.keys); break;
      case ske::Effect::Kind::InstallReceiveKeys: installed = engine.InstallReceiveKeys(effect.keys); break;
    }
    if (!installed) return Error{"cannot use the new keys: " + installed.ErrorText()};
  }
  return Done{};
}

}  // namespace

void KeyExchangeStep::Start(EngineState& engine, ske::VerifyPeerKey verify) {
  if (engine.Settings().keyPair == nullptr) return FailInitial("no key pair: load or create one before connecting");
  ske::InitiatorConfig config;
  config.keyPair = engine.Settings().keyPair;
  if (!engine.Settings().version.empty()) config.version = engine.Settings().version;
  config.verifyPeerKey = std::move(verify);
  machines_->initiator.emplace(std::move(config));
  Finish(engine, machines_->initiator->Start());
}

void KeyExchangeStep::Finish(EngineState& engine, const ske::Step& step) {
  if (Status applied = Apply(engine, step); !applied) return FailInitial(applied.ErrorText());
  if (step.Failed())
    return FailInitial("key exchange failed: " + step.error.reason, static_cast<std::uint32_t>(step.error.status));
  if (!step.Done()) return;
  machines_->session = machines_->initiator->Result();
  machines_->initiator.reset();
  initial_.stage = Progress::Stage::Done;
}

void KeyExchangeStep::FailInitial(std::string why, std::optional<std::uint32_t> status) {
  machines_->initiator.reset();
  initial_ = {Progress::Stage::Failed, std::move(why), status};
}

void KeyExchangeStep::OnPacket(EngineState& engine, const wire::Packet& packet) {
  if (!machines_->initiator) return;
  Finish(engine, machines_->initiator->Receive(static_cast<std::uint8_t>(packet.type), packet.data));
}

void KeyExchangeStep::Resume(EngineState& engine) {
  if (machines_->initiator) Finish(engine, machines_->initiator->Resume());
}

int KeyExchangeStep::PeerProtocolVersion() const {
  if (!machines_->session) return 0;
  auto version = ske::ParseVersion(machines_->session->peerVersion);
  return version ? version->Number() : 0;
}

// Public-key authentication: the signature over hash(HASH | our start payload) with the exchange's hash.
Result<Bytes> KeyExchangeStep::PublicKeyAuthData(EngineState& engine) {
  if (!machines_->session) return Error{"no finished key exchange to authenticate with"};
  return engine.Settings().keyPair->Sign(ske::PublicKeyAuthHash(*machines_->session));
}

void KeyExchangeStep::StartRekey(EngineState& engine) {
  if (!machines_->session || machines_->rekeyInitiator || machines_->rekeyResponder) return;
  deadline_ = engine.Now() + kRekeyTimeout;
  FinishRekey(engine, machines_->rekeyInitiator.emplace(*machines_->session).Start());
}

// The server's REKEY starts our responder; everything else goes to the re-key under way, if any.
void KeyExchangeStep::OnRekeyPacket(EngineState& engine, const wire::Packet& packet) {
  auto type = static_cast<std::uint8_t>(packet.type);
  if (machines_->rekeyInitiator) return FinishRekey(engine, machines_->rekeyInitiator->Receive(type, packet.data));
  if (!machines_->rekeyResponder) {
    if (packet.type != wire::PacketType::Rekey || !machines_->session) return;
    deadline_ = engine.Now() + kRekeyTimeout;
    machines_->rekeyResponder.emplace(*machines_->session, engine.Settings().keyPair);
  }
  FinishRekey(engine, machines_->rekeyResponder->Receive(type, packet.data));
}

void KeyExchangeStep::FinishRekey(EngineState& engine, const ske::Step& step) {
  if (Status applied = Apply(engine, step); !applied) return engine.EndConnected(0, applied.ErrorText());
  if (step.Failed()) return engine.EndConnected(0, "re-key failed: " + step.error.reason);
  const bool sent = std::any_of(step.effects.begin(), step.effects.end(),
                                [](const ske::Effect& effect) { return effect.kind == ske::Effect::Kind::Send; });
  if (sent && !step.Done()) {
    unwrittenUntil_ = engine.OutputEnd();
    deadline_ = TimePoint::max();
  }
  if (!step.Done()) return;
  unwrittenUntil_.reset();
  const ske::RekeyMachine& machine = machines_->rekeyInitiator
                                         ? static_cast<const ske::RekeyMachine&>(*machines_->rekeyInitiator)
                                         : *machines_->rekeyResponder;
  machines_->session->keys = machine.NewKeys();
  machines_->rekeyInitiator.reset();
  machines_->rekeyResponder.reset();
  deadline_ = TimePoint::max();
}

void KeyExchangeStep::Written(std::uint64_t taken, TimePoint now) {
  if (!unwrittenUntil_ || taken < *unwrittenUntil_) return;
  unwrittenUntil_.reset();
  deadline_ = now + kRekeyTimeout;
}

}  // namespace silc::client
