#include "server/Server.h"

namespace silc::server {

void Server::HandleRekey(Connection& conn, wire::Packet&) {
  Drop(conn, wire::StatusCode::OperationAllowed, "Re-key is not supported by this server yet");
}

}  // namespace silc::server
