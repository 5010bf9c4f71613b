// SPDX-License-Identifier: Apache-2.0
#include "server/Handshake.h"

namespace silc::server {

Handshake::Handshake(const keys::KeyPair& serverKey, std::string version, std::shared_ptr<const Admission> admission)
    : admission_(std::move(admission)),
      exchange_([&] {
        ske::ResponderConfig config;
        config.keyPair = &serverKey;
        config.version = std::move(version);
        return config;
      }()) {}

ske::Step Handshake::OnPacket(const wire::Packet& packet) {
  auto type = static_cast<std::uint8_t>(packet.type);
  if (authentication_) {
    ske::Step step = authentication_->Receive(type, packet.data);
    if (step.Failed() && authentication_->Refused()) step.error.reason = admission_->Refusal(exchange_.Result());
    return step;
  }
  ske::Step step = exchange_.Receive(type, packet.data);
  if (step.Done()) {
    authentication_ = std::make_unique<ske::AuthServer>(exchange_.Result(), admission_->ConfigFor(exchange_.Result()));
    step.next = ske::Step::Next::Wait;
  }
  return step;
}

}  // namespace silc::server
