// SPDX-License-Identifier: Apache-2.0
#include "server/Handshake.h"

namespace silc::server {

Handshake::Handshake(const keys::KeyPair& serverKey, std::string version)
    : exchange_([&] {
        ske::ResponderConfig config;
        config.keyPair = &serverKey;
        config.version = std::move(version);
        return config;
      }()) {}

ske::Step Handshake::OnPacket(const wire::Packet& packet) {
  auto type = static_cast<std::uint8_t>(packet.type);
  if (authentication_) return authentication_->Receive(type, packet.data);
  ske::Step step = exchange_.Receive(type, packet.data);
  if (step.Done()) {
    authentication_ = std::make_unique<ske::AuthServer>(exchange_.Result(), ske::AuthServerConfig{});
    step.next = ske::Step::Next::Wait;
  }
  return step;
}

}  // namespace silc::server
