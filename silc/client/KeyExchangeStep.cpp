#include "silc/client/KeyExchangeStep.h"

#include "silc/client/EngineState.h"
#include "silc/core/Hash.h"
#include "silc/ske/Initiator.h"
#include "silc/ske/Version.h"

namespace silc::client {

namespace {

constexpr std::uint16_t kSilcPublicKey = 1;

void VerifyAnswered(bool accepted, void* context) {
  auto* engine = static_cast<EngineState*>(context);
  engine->keyExchange_.AnswerVerify(*engine, accepted);
}

}  // namespace

struct KeyExchangeMachines {
  std::optional<ske::Initiator> initiator;
  std::optional<ske::Session> session;
  ske::KeyVerdict verdict;
  bool asking = false;    // inside the application's verify callback
  bool deferred = false;  // the callback returned without an answer
};

KeyExchangeStep::KeyExchangeStep() : machines_(std::make_unique<KeyExchangeMachines>()) {}
KeyExchangeStep::~KeyExchangeStep() = default;

namespace {

// Carries out a machine's effects in order on the engine's transport; false when the exchange failed.
bool Apply(EngineState& engine, const ske::Step& step) {
  for (const ske::Effect& effect : step.effects) {
    switch (effect.kind) {
      case ske::Effect::Kind::Send:
        engine.Send(static_cast<wire::PacketType>(effect.packet.type), effect.packet.payload,
                    effect.packet.longPad ? wire::PacketFlag::LongPad : 0);
        break;
      case ske::Effect::Kind::InstallSendKeys:
        if (Status set = engine.sender_.SetKeys(effect.keys); !set) {
          engine.Fail(ConnectionStatus::ErrorKeyExchange, set.ErrorText());
          return false;
        }
        break;
      case ske::Effect::Kind::InstallReceiveKeys:
        if (Status set = engine.reader_.SetKeys(effect.keys); !set) {
          engine.Fail(ConnectionStatus::ErrorKeyExchange, set.ErrorText());
          return false;
        }
        break;
    }
  }
  if (step.Failed()) {
    engine.events_.Failure(FailureKind::KeyExchange, static_cast<std::uint32_t>(step.error.status));
    engine.Fail(ConnectionStatus::ErrorKeyExchange, "key exchange failed: " + step.error.reason);
    return false;
  }
  return true;
}

}  // namespace

void KeyExchangeStep::Start(EngineState& engine) {
  if (engine.settings_.keyPair == nullptr)
    return engine.Fail(ConnectionStatus::ErrorKeyExchange, "no key pair: load or create one before connecting");
  ske::InitiatorConfig config;
  config.keyPair = engine.settings_.keyPair;
  if (!engine.settings_.version.empty()) config.version = engine.settings_.version;
  config.verifyPeerKey = [this, &engine](const keys::PublicKey& key, ske::KeyVerdict done) {
    const auto& verify = engine.events_.Ops().verifyPublicKey;
    if (verify == nullptr) return done(true);
    machines_->verdict = std::move(done);
    machines_->asking = true;
    verify(engine.events_.GetClient(), engine.events_.GetConnection(), PeerType::Server, key.Blob(),
           kSilcPublicKey, VerifyAnswered, &engine);
    machines_->asking = false;
    machines_->deferred = static_cast<bool>(machines_->verdict);
  };
  machines_->initiator.emplace(std::move(config));
  Finish(engine, machines_->initiator->Start());
}

void KeyExchangeStep::Finish(EngineState& engine, const ske::Step& step) {
  if (!Apply(engine, step) || !step.Done()) return;
  machines_->session = machines_->initiator->Result();
  machines_->initiator.reset();
  auto version = ske::ParseVersion(machines_->session->peerVersion);
  engine.remoteProtocolVersion_ = version ? version->Number() : 0;
  engine.KeyExchangeDone(engine.now_);
}

void KeyExchangeStep::OnPacket(EngineState& engine, const wire::Packet& packet) {
  if (!machines_->initiator) return;
  // The server stamps its ID on every packet from its first reply on; we address it with that ID.
  if (packet.src.Type() == wire::IdType::Server) engine.serverId_ = packet.src;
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
  const auto& session = machines_->session;
  auto hash = session ? Hash::ByName(session->keys.hash) : std::nullopt;
  if (!hash) return Error{"no finished key exchange to authenticate with"};
  return engine.settings_.keyPair->Sign(hash->Digest({session->exchangeHash, session->initiatorStart}));
}

// Until the re-key machines are wired in, a re-key cannot be answered: the connection ends with a reason
// rather than going on with keys the server no longer uses.
void KeyExchangeStep::StartRekey(EngineState&) {}

void KeyExchangeStep::OnRekeyPacket(EngineState& engine, const wire::Packet&) {
  engine.EndConnected(0, "the server started a re-key, which this client cannot answer yet");
}

}  // namespace silc::client
