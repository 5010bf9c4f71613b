// SPDX-License-Identifier: Apache-2.0
// Connection authentication after the key exchange: the method request, the Connection Auth Payload, and the
// two sides of the flow. Everything here travels encrypted with the new session keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "silc/core/Bytes.h"
#include "silc/keys/KeyPair.h"
#include "silc/ske/Machine.h"

namespace silc::ske {

enum class ConnectionType : std::uint16_t { Client = 1, Server = 2, Router = 3 };
enum class AuthMethod : std::uint16_t { None = 0, Passphrase = 1, PublicKey = 2 };

// CONNECTION_AUTH_REQUEST: u16 connection type, u16 method; exactly 4 bytes.
struct AuthRequest {
  ConnectionType type = ConnectionType::Client;
  AuthMethod method = AuthMethod::None;
};
Bytes EncodeAuthRequest(const AuthRequest& request);
std::optional<AuthRequest> DecodeAuthRequest(ByteView data);

// CONNECTION_AUTH: u16 length of the whole payload, u16 connection type, authentication data.
struct AuthPayload {
  ConnectionType type = ConnectionType::Client;
  Bytes data;
};
Bytes EncodeAuthPayload(const AuthPayload& payload);
// The length must match exactly and the connection type must be one of the three.
std::optional<AuthPayload> DecodeAuthPayload(ByteView data);

// What public-key authentication signs: hash(HASH | the initiator's start payload), with the exchange's hash.
Bytes PublicKeyAuthHash(const Session& session);

struct AuthClientConfig {
  ConnectionType type = ConnectionType::Client;
  std::string passphrase;                  // for the passphrase method
  const keys::KeyPair* keyPair = nullptr;  // for the public-key method
};

// The connecting side: asks for the method, authenticates with it (none when the server does not answer the
// question in time: call NoMethodReply()), and finishes on SUCCESS.
class AuthClient : public Machine {
 public:
  AuthClient(const Session& session, AuthClientConfig config);

  Step Start() { return Run(); }
  Step NoMethodReply();
  bool AwaitingMethod() const { return state_ == State::AwaitMethod; }

 private:
  enum class State { SendRequest, AwaitMethod, SendAuth, AwaitResult, Done };

  Flow RunState() override;
  Flow SendRequest();
  Flow AwaitMethod();
  Flow SendAuth();
  Flow AwaitResult();

  Session session_;
  AuthClientConfig config_;
  State state_ = State::SendRequest;
  AuthMethod method_ = AuthMethod::None;
};

struct AuthServerConfig {
  AuthMethod method = AuthMethod::None;  // what method requests are answered with; None admits every client
  ByteView passphrase;  // accepted when not empty; the caller keeps the bytes alive while the machine runs
  std::optional<keys::PublicKey> clientKey;  // accepted when the client's signature verifies with it
};

// The accepting side: answers method requests and checks the authentication, replying SUCCESS (0) or FAILURE (1).
// Unless the method is None, a client gets in with either proof the configuration holds, whichever method it was
// asked for: a client that has the passphrase, or one that signs with the client key.
// After a failure real servers also send DISCONNECT with status 52 (key exchange failed); that is the driver's.
class AuthServer : public Machine {
 public:
  AuthServer(const Session& session, AuthServerConfig config);

  // Valid once a step said Done.
  ConnectionType PeerType() const { return peerType_; }
  // The client's proof arrived and was not accepted (rather than a malformed or unexpected packet).
  bool Refused() const { return refused_; }

 private:
  Flow RunState() override;
  Flow AnswerMethodRequest();
  bool Accepts(const AuthPayload& auth) const;

  Session session_;
  AuthServerConfig config_;
  ConnectionType peerType_ = ConnectionType::Client;
  bool done_ = false;
  bool refused_ = false;
};

}  // namespace silc::ske
