// SPDX-License-Identifier: Apache-2.0
#include "silc/ske/ConnAuth.h"

#include <openssl/crypto.h>

#include "silc/core/Hash.h"

namespace silc::ske {
namespace {

bool ValidType(std::uint16_t type) { return type >= 1 && type <= 3; }

}  // namespace

Bytes EncodeAuthRequest(const AuthRequest& request) {
  Bytes out;
  ByteWriter(out).U16(static_cast<std::uint16_t>(request.type)).U16(static_cast<std::uint16_t>(request.method));
  return out;
}

std::optional<AuthRequest> DecodeAuthRequest(ByteView data) {
  ByteReader reader(data);
  std::uint16_t type = 0, method = 0;
  if (!reader.U16(type) || !reader.U16(method) || !reader.AtEnd() || !ValidType(type) || method > 2)
    return std::nullopt;
  return AuthRequest{static_cast<ConnectionType>(type), static_cast<AuthMethod>(method)};
}

Bytes EncodeAuthPayload(const AuthPayload& payload) {
  Bytes out;
  ByteWriter(out)
      .U16(static_cast<std::uint16_t>(4 + payload.data.size()))
      .U16(static_cast<std::uint16_t>(payload.type))
      .Raw(payload.data);
  return out;
}

std::optional<AuthPayload> DecodeAuthPayload(ByteView data) {
  ByteReader reader(data);
  std::uint16_t length = 0, type = 0;
  if (!reader.U16(length) || !reader.U16(type) || length != data.size() || !ValidType(type)) return std::nullopt;
  ByteView rest = reader.Rest();
  return AuthPayload{static_cast<ConnectionType>(type), Bytes(rest.begin(), rest.end())};
}

Bytes PublicKeyAuthHash(const Session& session) {
  auto hash = Hash::ByName(session.keys.hash);
  return hash ? hash->Digest({session.exchangeHash, session.initiatorStart}) : Bytes{};
}

AuthClient::AuthClient(const Session& session, AuthClientConfig config)
    : session_(session), config_(std::move(config)) {}

Step AuthClient::NoMethodReply() {
  if (state_ != State::AwaitMethod) return Run();
  method_ = AuthMethod::None;
  state_ = State::SendAuth;
  return Run();
}

Machine::Flow AuthClient::RunState() {
  switch (state_) {
    case State::SendRequest: return SendRequest();
    case State::AwaitMethod: return AwaitMethod();
    case State::SendAuth: return SendAuth();
    case State::AwaitResult: return AwaitResult();
    case State::Done: return Flow::Done;
  }
  return Flow::Fail;
}

Machine::Flow AuthClient::SendRequest() {
  state_ = State::AwaitMethod;
  return Send(PacketType::ConnectionAuthRequest, EncodeAuthRequest({config_.type, AuthMethod::None}));
}

Machine::Flow AuthClient::AwaitMethod() {
  ByteView data;
  if (Flow flow = Expect(PacketType::ConnectionAuthRequest, data); flow != Flow::GoOn) return flow;
  auto reply = DecodeAuthRequest(data);
  if (!reply) return Fail(SkeStatus::BadPayload, "malformed authentication method reply", false);
  method_ = reply->method;
  state_ = State::SendAuth;
  return Flow::GoOn;
}

Machine::Flow AuthClient::SendAuth() {
  AuthPayload auth{config_.type, {}};
  bool longPad = false;
  if (method_ == AuthMethod::Passphrase) {
    auth.data.assign(config_.passphrase.begin(), config_.passphrase.end());
    longPad = true;
  } else if (method_ == AuthMethod::PublicKey) {
    if (!config_.keyPair) return Fail(SkeStatus::Error, "the server wants public-key authentication; no key", false);
    auto signature = config_.keyPair->Sign(PublicKeyAuthHash(session_));
    if (!signature) return Fail(SkeStatus::SignatureError, signature.ErrorText(), false);
    auth.data = std::move(*signature);
  }
  state_ = State::AwaitResult;
  return Send(PacketType::ConnectionAuth, EncodeAuthPayload(auth), longPad);
}

Machine::Flow AuthClient::AwaitResult() {
  // Only the packet type counts: SUCCESS means authenticated, FAILURE (any payload) means refused.
  if (Pending(PacketType::Failure)) return Fail(SkeStatus::Error, "the server refused the authentication", false);
  ByteView data;
  if (Flow flow = Expect(PacketType::Success, data); flow != Flow::GoOn) return flow;
  state_ = State::Done;
  return Flow::Done;
}

AuthServer::AuthServer(const Session& session, AuthServerConfig config)
    : session_(session), config_(std::move(config)) {}

Machine::Flow AuthServer::RunState() {
  if (done_) return Flow::Done;
  if (Pending(PacketType::ConnectionAuthRequest)) return AnswerMethodRequest();
  ByteView data;
  if (Flow flow = Expect(PacketType::ConnectionAuth, data); flow != Flow::GoOn) return flow;
  auto auth = DecodeAuthPayload(data);
  refused_ = auth && !Accepts(*auth);
  if (!auth || refused_) {
    Send(PacketType::Failure, FailurePayload(SkeStatus::Error));
    return Fail(SkeStatus::Error, auth ? "authentication failed" : "malformed authentication payload", false);
  }
  peerType_ = auth->type;
  Send(PacketType::Success, SuccessPayload());
  done_ = true;
  return Flow::Done;
}

Machine::Flow AuthServer::AnswerMethodRequest() {
  ByteView data;
  Expect(PacketType::ConnectionAuthRequest, data);
  auto request = DecodeAuthRequest(data);
  if (!request) return Fail(SkeStatus::BadPayload, "malformed authentication method request", false);
  Send(PacketType::ConnectionAuthRequest, EncodeAuthRequest({request->type, config_.method}));
  return Flow::Wait;
}

bool AuthServer::Accepts(const AuthPayload& auth) const {
  if (config_.method == AuthMethod::None) return true;
  const ByteView passphrase = config_.passphrase;
  const bool passphraseMatches = !passphrase.empty() && auth.data.size() == passphrase.size() &&
                                 CRYPTO_memcmp(auth.data.data(), passphrase.data(), passphrase.size()) == 0;
  return passphraseMatches || (config_.clientKey && config_.clientKey->Verify(PublicKeyAuthHash(session_), auth.data));
}

}  // namespace silc::ske
