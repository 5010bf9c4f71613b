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

namespace {

void VerifyAnswered(bool accepted, void* context) {
  static_cast<EngineState*>(context)->AnswerVerify(accepted);
}

}  // namespace

struct KeyExchangeMachines {
  std::optional<ske::Initiator> initiator;
  std::optional<ske::Session> session;
  std::optional<ske::RekeyInitiator> rekeyInitiator;
  std::optional<ske::RekeyResponder> rekeyResponder;
  ske::KeyVerdict verdict;
  bool asking = false;    // inside the application's verify callback
  bool deferred = false;  // the callback returned without an answer
};

KeyExchangeStep::KeyExchangeStep() : machines_(std::make_unique<KeyExchangeMachines>()) {}
KeyExchangeStep::~KeyExchangeStep() = default;

namespace {

// Carries out a machine's effects in order on the engine's transport; false when keys could not be installed.
bool Apply(EngineState& engine, const ske::Step& step) {
  for (const ske::Effect& effect : step.effects) {
    Status installed = Done{};
    switch (effect.kind) {
      case ske::Effect::Kind::Send:
        engine.Send(effect.packet.type, effect.packet.payload, effect.packet.longPad ? wire::PacketFlag::LongPad : 0);
        break;
      case ske::Effect::Kind::InstallSendKeys: installed = engine.InstallSendKeys(effect.keys); break;
      case ske::Effect::Kind::InstallReceiveKeys: installed = engine.InstallReceiveKeys(effect.keys); break;
    }
    if (!installed) {
      engine.Fail(ConnectionStatus::ErrorKeyExchange, "cannot use the new keys: " + installed.ErrorText());
      return false;
    }
  }
  return true;
}

}  // namespace

void KeyExchangeStep::Start(EngineState& engine) {
  if (engine.Settings().keyPair == nullptr)
    return engine.Fail(ConnectionStatus::ErrorKeyExchange, "no key pair: load or create one before connecting");
  ske::InitiatorConfig config;
  config.keyPair = engine.Settings().keyPair;
  if (!engine.Settings().version.empty()) config.version = engine.Settings().version;
  config.verifyPeerKey = [this, &engine](const keys::PublicKey& key, ske::KeyVerdict done) {
    const auto& verify = engine.GetEvents().Ops().verifyPublicKey;
    if (verify == nullptr) return done(true);
    machines_->verdict = std::move(done);
    machines_->asking = true;
    verify(engine.GetEvents().GetClient(), engine.GetEvents().GetConnection(), PeerType::Server, key.Blob(),
           wire::kSilcPublicKey, VerifyAnswered, &engine);
    machines_->asking = false;
    machines_->deferred = static_cast<bool>(machines_->verdict);
  };
  machines_->initiator.emplace(std::move(config));
  Finish(engine, machines_->initiator->Start());
}

void KeyExchangeStep::Finish(EngineState& engine, const ske::Step& step) {
  if (!Apply(engine, step)) return;
  if (step.Failed()) {
    engine.GetEvents().Failure(FailureKind::KeyExchange, static_cast<std::uint32_t>(step.error.status));
    return engine.Fail(ConnectionStatus::ErrorKeyExchange, "key exchange failed: " + step.error.reason);
  }
  if (!step.Done()) return;
  machines_->session = machines_->initiator->Result();
  machines_->initiator.reset();
  auto version = ske::ParseVersion(machines_->session->peerVersion);
  engine.KeyExchangeDone(version ? version->Number() : 0);
}

void KeyExchangeStep::OnPacket(EngineState& engine, const wire::Packet& packet) {
  if (!machines_->initiator) return;
  // The server stamps its ID on every packet from its first reply on; we address it with that ID.
  if (packet.src.Type() == wire::IdType::Server) engine.AddressServer(packet.src);
  Finish(engine, machines_->initiator->Receive(static_cast<std::uint8_t>(packet.type), packet.data));
}

void KeyExchangeStep::AnswerVerify(EngineState& engine, bool accepted) {
  if (!machines_->verdict) return;
  auto verdict = std::move(machines_->verdict);
  machines_->verdict = nullptr;
  verdict(accepted);
  if (machines_->deferred && machines_->initiator) {
    machines_->deferred = false;
    Finish(engine, machines_->initiator->Resume());
  }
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
  if (!Apply(engine, step)) return;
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
