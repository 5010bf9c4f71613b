// SPDX-License-Identifier: Apache-2.0
// The bring-up after the key exchange: connection authentication, NEW_CLIENT and NEW_ID, then IDENTIFY, NICK
// (for servers that do not take the nickname in NEW_CLIENT) and INFO, and the connected callback.
#include <openssl/crypto.h>


#include "silc/client/EngineState.h"
#include "silc/ske/ConnAuth.h"
#include "silc/wire/NamePrep.h"
#include "silc/wire/Names.h"
#include "silc/wire/Registration.h"

namespace silc::client {

namespace {

using wire::PacketType;

// Servers of protocol version 1.3 and later take the nickname in NEW_CLIENT.
constexpr int kNicknameInNewClient = 13;

// Whether two names are one identifier as servers compare them: the same bytes, or the same prepared form.
bool SameIdentifier(std::string_view a, std::string_view b) {
  if (a == b) return true;
  auto preparedA = wire::PrepareIdentifier(a), preparedB = wire::PrepareIdentifier(b);
  return preparedA && preparedB && *preparedA == *preparedB;
}

void AuthMethodAnswered(bool success, AuthMethod method, ByteView data, void* context) {
  static_cast<EngineState*>(context)->AnswerAuthMethod(success, method, data);
}

void PassphraseAnswered(ByteView passphrase, void* context) {
  static_cast<EngineState*>(context)->AnswerPassphrase(passphrase);
}

ConnectionStatus FailureFor(Phase phase) {
  if (phase == Phase::KeyExchange) return ConnectionStatus::ErrorKeyExchange;
  if (phase == Phase::Authenticating || phase == Phase::AuthQuestion) return ConnectionStatus::ErrorAuth;
  return ConnectionStatus::ErrorProtocol;
}

}  // namespace

void EngineState::Start(TimePoint now) {
  now_ = now;
  if (phase_ != Phase::Idle) return;
  phase_ = Phase::KeyExchange;
  bringUpDeadline_ = now + settings_.keyExchangeTimeout;
  keyExchange_.Start(*this);
}

void EngineState::OnBringUpPacket(const wire::Packet& packet) {
  if (packet.type == PacketType::Disconnect) {
    auto disconnect = wire::DecodeDisconnect(packet.data);
    std::string why = "the server refused the connection";
    if (disconnect) why += ": " + std::string(wire::StatusText(disconnect->status));
    if (disconnect && disconnect->message.size() > 1) why += ": " + std::string(disconnect->message);
    return Fail(FailureFor(phase_), why);
  }
  switch (phase_) {
    case Phase::KeyExchange: return keyExchange_.OnPacket(*this, packet);
    case Phase::AuthRequest:
      // The server's answer names the method it expects; the application's answer decides what is sent.
      if (packet.type == PacketType::ConnectionAuthRequest) {
        auto answer = ske::DecodeAuthRequest(packet.data);
        AskAuthMethod(answer ? static_cast<AuthMethod>(answer->method) : AuthMethod::None);
      }
      return;
    case Phase::Authenticating: return OnAuthResult(packet);
    case Phase::Registering:
      if (packet.type == PacketType::NewId) OnNewId(packet);
      return;
    default: return;  // nothing else means anything before registration
  }
}

void EngineState::KeyExchangeDone(int peerProtocolVersion) {
  remoteProtocolVersion_ = peerProtocolVersion;
  phase_ = Phase::AuthRequest;
  Send(PacketType::ConnectionAuthRequest, ske::EncodeAuthRequest({}));
  phaseDeadline_ = now_ + kAuthRequestWait;
}

void EngineState::AskAuthMethod(AuthMethod requested) {
  phaseDeadline_ = TimePoint::max();
  phase_ = Phase::AuthQuestion;
  const auto& ask = events_.Ops().getAuthMethod;
  if (ask == nullptr) return AnswerAuthMethod(true, AuthMethod::None, {});
  ask(events_.GetClient(), events_.GetConnection(), settings_.host, settings_.port, requested, AuthMethodAnswered,
      this);
}

void EngineState::AnswerAuthMethod(bool success, AuthMethod method, ByteView data) {
  if (phase_ != Phase::AuthQuestion) return;
  if (!success) return Fail(ConnectionStatus::ErrorAuth, "no authentication method for the server");
  if (method == AuthMethod::Passphrase && data.empty()) {
    const auto& ask = events_.Ops().askPassphrase;
    if (ask == nullptr) return Fail(ConnectionStatus::ErrorAuth, "the server wants a passphrase");
    return ask(events_.GetClient(), events_.GetConnection(), PassphraseAnswered, this);
  }
  if (method == AuthMethod::PublicKey) {
    auto signature = keyExchange_.PublicKeyAuthData(*this);
    if (!signature) return Fail(ConnectionStatus::ErrorAuth, signature.ErrorText());
    return SendConnectionAuth(method, *signature);
  }
  SendConnectionAuth(method, data);
}

void EngineState::AnswerPassphrase(ByteView passphrase) {
  if (phase_ == Phase::AuthQuestion) SendConnectionAuth(AuthMethod::Passphrase, passphrase);
}

void EngineState::SendConnectionAuth(AuthMethod method, ByteView data) {
  if (data.size() > 0xFFFF - 4) return Fail(ConnectionStatus::ErrorAuth, "authentication data too long");
  // A passphrase is in these buffers in the clear: they are wiped once the packet is encrypted.
  ske::AuthPayload auth{ske::ConnectionType::Client, Bytes(data.begin(), data.end())};
  Bytes payload = ske::EncodeAuthPayload(auth);
  phase_ = Phase::Authenticating;
  Send(PacketType::ConnectionAuth, payload, method == AuthMethod::Passphrase ? wire::PacketFlag::LongPad : 0);
  OPENSSL_cleanse(auth.data.data(), auth.data.size());
  OPENSSL_cleanse(payload.data(), payload.size());
}

void EngineState::OnAuthResult(const wire::Packet& packet) {
  if (packet.type == PacketType::Success) return SendNewClient();
  if (packet.type != PacketType::Failure) return;
  std::uint32_t status = 0;
  ByteReader(packet.data).U32(status);
  events_.Failure(FailureKind::Authentication, status);
  Fail(ConnectionStatus::ErrorAuth, "the server refused the authentication");
}

void EngineState::SendNewClient() {
  bool withNick = remoteProtocolVersion_ >= kNicknameInNewClient;
  auto payload = wire::EncodeNewClient(settings_.username, settings_.realname, withNick ? settings_.nickname : "");
  if (!payload) return Fail(ConnectionStatus::ErrorProtocol, "cannot register: " + payload.ErrorText());
  phase_ = Phase::Registering;
  Send(PacketType::NewClient, *payload);
  phaseDeadline_ = now_ + kNewClientRetry * (newClientRetries_ + 1);
}

void EngineState::OnNewId(const wire::Packet& packet) {
  auto id = wire::DecodeNewId(packet.data);
  if (!id || id->Type() != wire::IdType::Client) return Fail(ConnectionStatus::ErrorProtocol, "bad NEW_ID");
  if (packet.src.Type() == wire::IdType::Server) serverId_ = packet.src;
  bool nickAfter = !settings_.nickname.empty() && remoteProtocolVersion_ < kNicknameInNewClient &&
                   !SameIdentifier(settings_.nickname, settings_.username);
  Registered(*id, settings_.nickname.empty() || nickAfter ? settings_.username : settings_.nickname);

  Bytes ownId = wire::EncodeIdPayload(localId_);
  wire::Argument identify[] = {{5, ownId}};
  SendCommand(wire::CommandId::Identify, 0, identify, Purpose::Identify);
  if (nickAfter) {
    wire::Argument nick[] = {{1, AsBytes(settings_.nickname)}};
    nickPending_ = SendCommand(wire::CommandId::Nick, 0, nick, Purpose::Nick) != 0;
  }
  Bytes serverId = wire::EncodeIdPayload(serverId_);
  wire::Argument info[] = {{2, serverId}};
  SendCommand(wire::CommandId::Info, 0, info, Purpose::Info);
  events_.Connected(ConnectionStatus::Success);
}

void EngineState::Registered(const wire::Id& client, std::string_view nickname) {
  localId_ = client;
  localClientId_ = wire::ClientId::From(client);
  self_ = entries_.AddClient(client.Raw());
  self_->nickname = std::string(nickname);
  self_->username = settings_.username;
  self_->realname = settings_.realname;
  phase_ = Phase::Connected;
  bringUpDeadline_ = phaseDeadline_ = TimePoint::max();
  rekeyAt_ = now_ + settings_.rekeyInterval;
}

void EngineState::OnBringUpTimer(TimePoint now) {
  if (phase_ == Phase::Closed) return;
  if (now >= bringUpDeadline_) return Fail(ConnectionStatus::ErrorTimeout, "the server did not answer in time");
  if (now < phaseDeadline_) return;
  if (phase_ == Phase::AuthRequest) return AskAuthMethod(AuthMethod::None);
  if (phase_ == Phase::Registering) {
    if (++newClientRetries_ > kNewClientRetries) return Fail(ConnectionStatus::ErrorProtocol, "no NEW_ID");
    return SendNewClient();
  }
}

void EngineState::StartRekey(TimePoint now) {
  rekeyAt_ = now + settings_.rekeyInterval;
  keyExchange_.StartRekey(*this);
}

}  // namespace silc::client
