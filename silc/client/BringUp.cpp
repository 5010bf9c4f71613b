// SPDX-License-Identifier: Apache-2.0
#include "silc/client/BringUp.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <utility>

#include "silc/client/EngineState.h"
#include "silc/client/KeyExchangeStep.h"
#include "silc/ske/ConnAuth.h"
#include "silc/wire/NamePrep.h"
#include "silc/wire/Names.h"
#include "silc/wire/Registration.h"

namespace silc::client {

namespace {

using wire::PacketType;

// Servers of protocol version 1.3 and later take the nickname in NEW_CLIENT.
constexpr int kNicknameInNewClient = 13;

void VerifyAnswered(bool accepted, void* context) { static_cast<BringUp*>(context)->AnswerVerify(accepted); }

void AuthMethodAnswered(bool success, AuthMethod method, ByteView data, void* context) {
  static_cast<BringUp*>(context)->AnswerAuthMethod(success, method, data);
}

void PassphraseAnswered(ByteView passphrase, void* context) {
  static_cast<BringUp*>(context)->AnswerPassphrase(passphrase);
}

}  // namespace

BringUp::BringUp(EngineState& engine, KeyExchangeStep& keyExchange) : engine_(engine), keyExchange_(keyExchange) {}

void BringUp::Start() {
  if (state_ != State::Idle) return;
  deadline_ = engine_.Now() + engine_.Settings().keyExchangeTimeout;
  state_ = State::StartKeyExchange;
  Run();
}

void BringUp::Receive(const wire::Packet& packet) {
  if (state_ == State::Connected || state_ == State::Failed) return;
  if (packet.type == PacketType::Disconnect) {
    Refusal& refusal = refusal_.emplace();
    refusal.registration = state_ == State::Register || state_ == State::AwaitNewId;
    if (refusal.registration) refusal.nickname = registeredAs_;
    if (auto disconnect = wire::DecodeDisconnect(packet.data)) {
      refusal.status = disconnect->status;
      if (disconnect->message.size() > 1) refusal.message = std::string(disconnect->message);
    }
    Fail(FailureStatus(), refusal.Text());
    return;
  }
  input_ = &packet;
  Run();
  input_ = nullptr;  // whatever no state took means nothing before registration
}

void BringUp::OnTimer() {
  if (state_ == State::Idle || state_ == State::Connected || state_ == State::Failed) return;
  if (engine_.Now() >= deadline_) {
    Fail(ConnectionStatus::ErrorTimeout, "the server did not answer in time");
    return;
  }
  Run();
}

TimePoint BringUp::NextTimer() const {
  if (state_ == State::Idle || state_ == State::Connected || state_ == State::Failed) return TimePoint::max();
  return std::min(deadline_, waitUntil_);
}

void BringUp::Run() {
  if (running_) return;
  running_ = true;
  while (!engine_.Finished() && RunState() == Flow::GoOn) {
  }
  running_ = false;
}

BringUp::Flow BringUp::RunState() {
  switch (state_) {
    case State::StartKeyExchange: return StartKeyExchange();
    case State::AwaitKeyExchange: return AwaitKeyExchange();
    case State::RequestAuthMethod: return RequestAuthMethod();
    case State::AwaitAuthMethod: return AwaitAuthMethod();
    case State::AskAuthMethod: return AskAuthMethod();
    case State::AwaitAuthAnswer: return AwaitAuthAnswer();
    case State::AskPassphrase: return AskPassphrase();
    case State::AwaitPassphrase: return AwaitPassphrase();
    case State::Authenticate: return Authenticate();
    case State::AwaitAuthResult: return AwaitAuthResult();
    case State::Register: return Register();
    case State::AwaitNewId: return AwaitNewId();
    case State::Identify: return Identify();
    case State::Idle:
    case State::Connected: return Flow::Wait;
    case State::Failed: return Flow::Fail;
  }
  return Flow::Fail;
}

// The application is asked to accept the server's key; it may answer inside its callback or later.
BringUp::Flow BringUp::StartKeyExchange() {
  state_ = State::AwaitKeyExchange;
  keyExchange_.Start(engine_, [this](const keys::PublicKey& key, ske::KeyVerdict done) {
    const Events& events = engine_.GetEvents();
    const auto& verify = events.Ops().verifyPublicKey;
    if (verify == nullptr) return done(true);
    verdict_ = std::move(done);
    asking_ = true;
    verify(events.GetClient(), events.GetConnection(), PeerType::Server, key.Blob(), wire::kSilcPublicKey,
           VerifyAnswered, this);
    asking_ = false;
  });
  return KeyExchangeProgress();
}

BringUp::Flow BringUp::AwaitKeyExchange() {
  if (input_ != nullptr) {
    // The server stamps its ID on every packet from its first reply on; we address it with that ID.
    if (input_->src.Type() == wire::IdType::Server) engine_.AddressServer(input_->src);
    keyExchange_.OnPacket(engine_, *std::exchange(input_, nullptr));
  }
  return KeyExchangeProgress();
}

BringUp::Flow BringUp::KeyExchangeProgress() {
  const KeyExchangeStep::Progress& progress = keyExchange_.Initial();
  switch (progress.stage) {
    case KeyExchangeStep::Progress::Stage::Running: return Flow::Wait;
    case KeyExchangeStep::Progress::Stage::Failed:
      if (progress.status) engine_.GetEvents().Failure(FailureKind::KeyExchange, *progress.status);
      return Fail(ConnectionStatus::ErrorKeyExchange, progress.why);
    case KeyExchangeStep::Progress::Stage::Done: break;
  }
  protocolVersion_ = keyExchange_.PeerProtocolVersion();
  state_ = State::RequestAuthMethod;
  return Flow::GoOn;
}

BringUp::Flow BringUp::RequestAuthMethod() {
  engine_.Send(PacketType::ConnectionAuthRequest, ske::EncodeAuthRequest({}));
  waitUntil_ = engine_.Now() + kAuthRequestWait;
  state_ = State::AwaitAuthMethod;
  return Flow::GoOn;
}

// The server's answer names the method it expects; without one in time, none is assumed.
BringUp::Flow BringUp::AwaitAuthMethod() {
  if (const wire::Packet* answer = Take(PacketType::ConnectionAuthRequest)) {
    auto request = ske::DecodeAuthRequest(answer->data);
    requested_ = request ? static_cast<AuthMethod>(request->method) : AuthMethod::None;
  } else if (!Due()) {
    return Flow::Wait;
  }
  waitUntil_ = TimePoint::max();
  state_ = State::AskAuthMethod;
  return Flow::GoOn;
}

// The application's answer decides what is sent; without a callback, no authentication.
BringUp::Flow BringUp::AskAuthMethod() {
  state_ = State::AwaitAuthAnswer;
  const Events& events = engine_.GetEvents();
  const auto& ask = events.Ops().getAuthMethod;
  if (ask == nullptr) {
    answer_ = AuthAnswer{true, AuthMethod::None, Secret{}};
    return Flow::GoOn;
  }
  const EngineSettings& settings = engine_.Settings();
  ask(events.GetClient(), events.GetConnection(), settings.host, settings.port, requested_, AuthMethodAnswered, this);
  return Flow::GoOn;
}

BringUp::Flow BringUp::AwaitAuthAnswer() {
  if (!answer_) return Flow::Wait;
  if (!answer_->success) return Fail(ConnectionStatus::ErrorAuth, "no authentication method for the server");
  if (answer_->method == AuthMethod::Passphrase && answer_->data.Empty()) {
    state_ = State::AskPassphrase;
    return Flow::GoOn;
  }
  if (answer_->method == AuthMethod::PublicKey) {
    auto signature = keyExchange_.PublicKeyAuthData(engine_);
    if (!signature) return Fail(ConnectionStatus::ErrorAuth, signature.ErrorText());
    answer_->data = Secret(std::move(*signature));
  }
  state_ = State::Authenticate;
  return Flow::GoOn;
}

BringUp::Flow BringUp::AskPassphrase() {
  const Events& events = engine_.GetEvents();
  const auto& ask = events.Ops().askPassphrase;
  if (ask == nullptr) return Fail(ConnectionStatus::ErrorAuth, "the server wants a passphrase");
  state_ = State::AwaitPassphrase;
  ask(events.GetClient(), events.GetConnection(), PassphraseAnswered, this);
  return Flow::GoOn;
}

BringUp::Flow BringUp::AwaitPassphrase() {
  if (!passphrase_) return Flow::Wait;
  answer_->data = std::move(*passphrase_);
  passphrase_.reset();
  state_ = State::Authenticate;
  return Flow::GoOn;
}

BringUp::Flow BringUp::Authenticate() {
  const ByteView data = answer_->data.View();
  if (data.size() > 0xFFFF - 4) return Fail(ConnectionStatus::ErrorAuth, "authentication data too long");
  // A passphrase is in these buffers in the clear: they are wiped once the packet is encrypted.
  ske::AuthPayload auth{ske::ConnectionType::Client, Bytes(data.begin(), data.end())};
  Bytes payload = ske::EncodeAuthPayload(auth);
  const bool passphrase = answer_->method == AuthMethod::Passphrase;
  answer_.reset();
  state_ = State::AwaitAuthResult;
  engine_.Send(PacketType::ConnectionAuth, payload, passphrase ? wire::PacketFlag::LongPad : 0);
  OPENSSL_cleanse(auth.data.data(), auth.data.size());
  OPENSSL_cleanse(payload.data(), payload.size());
  return Flow::GoOn;
}

BringUp::Flow BringUp::AwaitAuthResult() {
  if (Take(PacketType::Success) != nullptr) {
    state_ = State::Register;
    return Flow::GoOn;
  }
  const wire::Packet* failure = Take(PacketType::Failure);
  if (failure == nullptr) return Flow::Wait;
  std::uint32_t status = 0;
  ByteReader(failure->data).U32(status);
  engine_.GetEvents().Failure(FailureKind::Authentication, status);
  return Fail(ConnectionStatus::ErrorAuth, "the server refused the authentication");
}

// The nickname goes in NEW_CLIENT where the server takes it there, or where another name must be registered;
// without one the server registers the user name.
BringUp::Flow BringUp::Register() {
  const EngineSettings& settings = engine_.Settings();
  const bool withNick = protocolVersion_ >= kNicknameInNewClient;
  const std::string nickname = !settings.registerAs.empty() ? settings.registerAs
                               : withNick                   ? settings.nickname
                                                            : std::string();
  registeredAs_ = nickname.empty() ? settings.username : nickname;
  auto payload = wire::EncodeNewClient(settings.username, settings.realname, nickname);
  if (!payload) return Fail(ConnectionStatus::ErrorProtocol, "cannot register: " + payload.ErrorText());
  engine_.Send(PacketType::NewClient, *payload);
  waitUntil_ = engine_.Now() + kNewClientRetry * (newClientRetries_ + 1);
  state_ = State::AwaitNewId;
  return Flow::GoOn;
}

// A server that does not answer NEW_CLIENT in time gets it again, a little later each time.
BringUp::Flow BringUp::AwaitNewId() {
  if (const wire::Packet* newId = Take(PacketType::NewId)) {
    auto id = wire::DecodeNewId(newId->data);
    if (!id || id->Type() != wire::IdType::Client) return Fail(ConnectionStatus::ErrorProtocol, "bad NEW_ID");
    if (newId->src.Type() == wire::IdType::Server) engine_.AddressServer(newId->src);
    clientId_ = *id;
    waitUntil_ = TimePoint::max();
    state_ = State::Identify;
    return Flow::GoOn;
  }
  if (!Due()) return Flow::Wait;
  if (++newClientRetries_ > kNewClientRetries) return Fail(ConnectionStatus::ErrorProtocol, "no NEW_ID");
  state_ = State::Register;
  return Flow::GoOn;
}

// Registered: the connection is up as soon as IDENTIFY, NICK and INFO are on their way, without their replies.
BringUp::Flow BringUp::Identify() {
  const EngineSettings& settings = engine_.Settings();
  const bool nickAfter = settings.registerAs.empty() && !settings.nickname.empty() &&
                         protocolVersion_ < kNicknameInNewClient &&
                         !wire::SameIdentifier(settings.nickname, settings.username);
  const std::string& nickname = !settings.registerAs.empty()               ? settings.registerAs
                                : settings.nickname.empty() || nickAfter ? settings.username
                                                                         : settings.nickname;
  engine_.Registered(*clientId_, nickname);
  state_ = State::Connected;
  Bytes ownId = wire::EncodeIdPayload(*clientId_);
  wire::Argument identify[] = {{5, ownId}};
  engine_.SendCommand(wire::CommandId::Identify, 0, identify, Purpose::Identify);
  if (nickAfter) engine_.ChangeNickname(settings.nickname);
  Bytes serverId = wire::EncodeIdPayload(engine_.ServerId());
  wire::Argument info[] = {{2, serverId}};
  engine_.SendCommand(wire::CommandId::Info, 0, info, Purpose::Info);
  engine_.GetEvents().Connected(ConnectionStatus::Success);
  return Flow::Wait;
}

void BringUp::AnswerVerify(bool accepted) {
  if (!verdict_) return;
  std::exchange(verdict_, nullptr)(accepted);
  // Answered inside the callback, the exchange reads the verdict as the callback returns; later, it goes on now.
  if (asking_ || state_ != State::AwaitKeyExchange) return;
  keyExchange_.Resume(engine_);
  Run();
}

void BringUp::AnswerAuthMethod(bool success, AuthMethod method, ByteView data) {
  if (state_ != State::AwaitAuthAnswer || answer_) return;
  answer_ = AuthAnswer{success, method, Secret(data)};
  Run();
}

void BringUp::AnswerPassphrase(ByteView passphrase) {
  if (state_ != State::AwaitPassphrase || passphrase_) return;
  passphrase_.emplace(passphrase);
  Run();
}

const wire::Packet* BringUp::Take(wire::PacketType type) {
  if (input_ == nullptr || input_->type != type) return nullptr;
  return std::exchange(input_, nullptr);
}

bool BringUp::Due() const { return engine_.Now() >= waitUntil_; }

BringUp::Flow BringUp::Fail(ConnectionStatus status, std::string_view why) {
  state_ = State::Failed;
  engine_.Fail(status, why);
  return Flow::Fail;
}

// A bring-up that ends early fails as its stage: the key exchange, the authentication, or the protocol.
ConnectionStatus BringUp::FailureStatus() const {
  switch (state_) {
    case State::StartKeyExchange:
    case State::AwaitKeyExchange: return ConnectionStatus::ErrorKeyExchange;
    case State::AskAuthMethod:
    case State::AwaitAuthAnswer:
    case State::AskPassphrase:
    case State::AwaitPassphrase:
    case State::Authenticate:
    case State::AwaitAuthResult: return ConnectionStatus::ErrorAuth;
    default: return ConnectionStatus::ErrorProtocol;
  }
}

}  // namespace silc::client
