// SPDX-License-Identifier: Apache-2.0
#include "server/Server.h"
#include "silc/ske/Rekey.h"

namespace silc::server {

void Server::HandleRekey(Connection& conn, wire::Packet& packet) {
  if (!conn.rekey) {
    if (packet.type != wire::PacketType::Rekey) return log_.Packet(conn.Peer(), "re-key packet out of turn ignored");
    conn.rekey = std::make_unique<ske::RekeyResponder>(*conn.session, &key_);
  }
  ske::Step step = conn.rekey->Receive(static_cast<std::uint8_t>(packet.type), packet.data);
  if (!ApplyEffects(conn, step.effects)) return;
  if (step.Failed()) return Drop(conn, wire::StatusCode::KeyExchangeFailed, "Re-key failed: " + step.error.reason);
  if (step.Done()) {
    conn.session->keys = conn.rekey->NewKeys();
    conn.rekey.reset();
    log_.Info(conn.Peer(), "re-keyed");
  }
}

}  // namespace silc::server
