// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/Operations.h"

#include "DataTransfer_SILC/Callbacks.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"

namespace Kestrova {
namespace {

using namespace silc::client;

SilcDataTransfer* TransferOf(Connection* conn) {
  return conn != nullptr ? static_cast<SilcDataTransfer*>(conn->Context()) : nullptr;
}

void OnConnected(Client*, Connection* conn, ConnectionStatus status) {
  if (SilcDataTransfer* transfer = TransferOf(conn)) transfer->OnConnected(conn, status);
}

void OnCommandReply(Client*, Connection* conn, bool, const CommandReply& reply) {
  if (SilcDataTransfer* transfer = TransferOf(conn)) transfer->OnCommandReply(reply);
}

void OnDisconnected(Client*, Connection* conn, std::uint8_t status, std::string_view message) {
  if (SilcDataTransfer* transfer = TransferOf(conn)) transfer->OnDisconnected(status, message);
}

void OnFailure(Client*, Connection* conn, FailureKind kind, std::uint32_t) {
  if (SilcDataTransfer* transfer = TransferOf(conn)) transfer->OnFailure(kind);
}

constexpr ClientOperations kOperations = {
    callbacks::OnSay,
    callbacks::OnChannelMessage,
    nullptr,  // private messages
    callbacks::OnNotify,
    callbacks::OnCommand,
    OnCommandReply,
    OnConnected,
    OnDisconnected,
    callbacks::OnGetAuthMethod,
    callbacks::OnVerifyPublicKey,
    callbacks::OnAskPassphrase,
    OnFailure,
    callbacks::OnKeyAgreement,
    nullptr,  // file transfer
    nullptr,  // detach
};

}  // namespace

const ClientOperations& ClientOperationsTable() { return kOperations; }

}  // namespace Kestrova
