// SPDX-License-Identifier: Apache-2.0
// How the session moves along: the connection outcome, the JOIN reply, disconnection and protocol failure.
#include <string>

#include "DataTransfer_SILC/Output.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/client/Client.h"
#include "silc/client/TerminalText.h"
#include "silc/wire/Names.h"

namespace Kestrova {
namespace {

constexpr std::uint8_t kJoinCommand = 14;
constexpr std::uint8_t kStatusOk = 0;

}  // namespace

void SilcDataTransfer::OnConnected(silc::client::Connection* conn, silc::client::ConnectionStatus status) {
  using silc::client::ConnectionStatus;
  if (status != ConnectionStatus::Success && status != ConnectionStatus::SuccessResume) {
    WriteLine(stderr, {"MyBot: Could not connect to server"});
    if (client != nullptr) client->CloseConnection(conn);
    progress = -1.0f;
    return;
  }
  progress = 0.5f;
  connection = conn;
  ownClientId = silc::client::IdDataText(conn->LocalId());
  if (clientIdPayload.empty()) clientIdPayload = silc::client::EncodeClientIdPayload(*conn);
  client->SendCommand(conn, kJoinCommand, 0, {{1, silc::AsBytes(channelName)}, {2, clientIdPayload}});
}

void SilcDataTransfer::OnCommandReply(const silc::client::CommandReply& reply) {
  // Whether or not the private-key mode could be set, the join is complete; Send tells what follows.
  if (modeCommand != 0 && reply.ident == modeCommand) {
    modeCommand = 0;
    progress = 1.0f;
  }
  if (reply.status != kStatusOk) {
    WriteLine(stderr, {"MyBot: COMMAND REPLY ", silc::wire::CommandName(reply.command), ": ",
                       silc::wire::StatusText(reply.status)});
    return;
  }
  if (reply.command == kJoinCommand) {
    joinedChannel = reply.channel;
    if (UsePrivateKey()) progress = 1.0f;
  }
}

void SilcDataTransfer::OnDisconnected(std::uint8_t status, std::string_view message) {
  ended = true;
  connection = nullptr;
  WriteLine(stdout, {"MyBot: ", silc::wire::StatusText(status), ":",
                     message.empty() ? "(no message)" : silc::client::MaskControlCharacters(message)});
}

void SilcDataTransfer::OnFailure(silc::client::FailureKind kind) {
  WriteLine(stderr, {"MyBot: Connecting failed (protocol failure)"});
  if (kind == silc::client::FailureKind::Authentication) SayAuthenticationRefused();
  ended = true;
}

}  // namespace Kestrova
