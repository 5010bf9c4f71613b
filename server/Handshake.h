// SPDX-License-Identifier: Apache-2.0
// The bring-up of one client connection before registration: the key exchange in the responder role, then
// connection authentication as the server's admission of the moment asks.
#pragma once

#include <memory>
#include <string>

#include "server/Admission.h"
#include "silc/keys/KeyPair.h"
#include "silc/ske/ConnAuth.h"
#include "silc/ske/Responder.h"
#include "silc/wire/Packet.h"

namespace silc::server {

class Handshake {
 public:
  // The admission in force when the client connected stays this client's, also when a reload replaces it.
  Handshake(const keys::KeyPair& serverKey, std::string version, std::shared_ptr<const Admission> admission);

  // One packet of the bring-up; the step's effects are to be applied in their order. Done once the client
  // is authenticated and may register. When the client's proof is refused, the failed step's reason says why.
  ske::Step OnPacket(const wire::Packet& packet);
  // The key exchange is over and connection authentication runs.
  bool Authenticating() const { return authentication_ != nullptr; }

  // The exchange's outcome (keys, the client's public key), once the key exchange is done.
  const ske::Session& Session() const { return exchange_.Result(); }

 private:
  std::shared_ptr<const Admission> admission_;
  ske::Responder exchange_;
  std::unique_ptr<ske::AuthServer> authentication_;  // once the key exchange is done
};

}  // namespace silc::server
