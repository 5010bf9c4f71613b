// The bring-up of one client connection before registration: the key exchange in the responder role, then
// connection authentication, which this server grants without authentication data.
#pragma once

#include "silc/keys/KeyPair.h"
#include "silc/ske/Responder.h"
#include "silc/wire/Packet.h"

namespace silc::server {

class Handshake {
 public:
  Handshake(const keys::KeyPair& serverKey, std::string version);

  // One packet of the bring-up; the step's effects are to be applied in their order.
  ske::Step OnPacket(const wire::Packet& packet);

  // True once the client is authenticated and may register.
  bool Authenticated() const { return stage_ == Stage::Done; }
  // The exchange's outcome (keys, the client's public key), once the key exchange is done.
  const ske::Session& Session() const { return exchange_.Result(); }

 private:
  enum class Stage { KeyExchange, Authentication, Done };

  ske::Step Authenticate(const wire::Packet& packet);

  ske::Responder exchange_;
  Stage stage_ = Stage::KeyExchange;
};

}  // namespace silc::server
