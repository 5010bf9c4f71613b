// SPDX-License-Identifier: Apache-2.0
// The bring-up of one client connection before registration: the key exchange in the responder role, then
// connection authentication, which this server grants without authentication data.
#pragma once

#include <memory>
#include <string>

#include "silc/keys/KeyPair.h"
#include "silc/ske/ConnAuth.h"
#include "silc/ske/Responder.h"
#include "silc/wire/Packet.h"

namespace silc::server {

class Handshake {
 public:
  Handshake(const keys::KeyPair& serverKey, std::string version);

  // One packet of the bring-up; the step's effects are to be applied in their order. Done once the client
  // is authenticated and may register.
  ske::Step OnPacket(const wire::Packet& packet);

  // The exchange's outcome (keys, the client's public key), once the key exchange is done.
  const ske::Session& Session() const { return exchange_.Result(); }

 private:
  ske::Responder exchange_;
  std::unique_ptr<ske::AuthServer> authentication_;  // once the key exchange is done
};

}  // namespace silc::server
