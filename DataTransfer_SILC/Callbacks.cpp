// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/Callbacks.h"

#include <cstdio>
#include <string>

#include "DataTransfer_SILC/KeyFiles.h"
#include "DataTransfer_SILC/Output.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/client/TerminalText.h"
#include "silc/wire/Names.h"
#include "silc/wire/Notify.h"

namespace Kestrova::callbacks {
namespace {

constexpr std::size_t kSayLimit = 199;

SilcDataTransfer* TransferOf(Connection* conn) {
  return conn != nullptr ? static_cast<SilcDataTransfer*>(conn->Context()) : nullptr;
}

std::string ServerText(const ServerAddress& server) { return server.host + " port " + std::to_string(server.port); }

// Decides on the key the configured server presents; writes why when it refuses or cannot record.
bool AcceptServerKey(const SilcDataTransfer& transfer, ByteView key) {
  const std::string record = ServerKeyPath(transfer.keyDirectory, transfer.serverAddress);
  const std::string server = ServerText(transfer.serverAddress);
  switch (CheckServerKey(record, key)) {
    case ServerKeyCheck::Recorded:
    case ServerKeyCheck::Matches:
      return true;
    case ServerKeyCheck::NotRecorded:
      WriteLine(stderr, {"MyBot: Could not record the public key of server ", server, " in ", record});
      return true;
    case ServerKeyCheck::Differs:
      WriteLine(stderr, {"MyBot: The public key of server ", server, " differs from the key recorded in ", record,
                         "; connection refused"});
      return false;
    case ServerKeyCheck::Unreadable:
      break;
  }
  WriteLine(stderr, {"MyBot: Could not read the recorded public key of server ", server, " in ", record,
                     "; connection refused"});
  return false;
}

}  // namespace

void OnSay(Client*, Connection*, MessageType, std::string_view text) {
  WriteLine(stdout, {"MyBot: ", MaskControlCharacters(text.substr(0, kSayLimit))});
}

void OnChannelMessage(Client*, Connection* conn, ClientEntry* sender, ChannelEntry*, std::uint16_t flags,
                      ByteView message, const SignatureCheck& signature) {
  if (SilcDataTransfer* transfer = TransferOf(conn)) {
    const ClientEntry none;
    const ClientEntry& from = sender != nullptr ? *sender : none;
    transfer->HandleChannelMessage(from.nickname, from.id, flags, message, signature);
  }
}

void OnNotify(Client*, Connection* conn, const Notification& notification) {
  using silc::wire::NotifyType;
  switch (static_cast<NotifyType>(notification.type)) {
    case NotifyType::None:
      WriteLine(stdout, {"--- ", MaskControlCharacters(notification.text)});
      break;
    case NotifyType::Join:
      WriteLine(stdout, {"Join: ", ShownNickname(notification.client ? notification.client->nickname : "")});
      break;
    case NotifyType::Motd:
      // The message of the day keeps its lines, as its server wrote them.
      WriteLine(stdout, {MaskControlCharacters(notification.text, LineEnds::Keep)});
      break;
    case NotifyType::CmodeChange:
      if (SilcDataTransfer* transfer = TransferOf(conn)) transfer->OnChannelModeChange();
      break;
    case NotifyType::Leave:
    case NotifyType::Signoff:
    case NotifyType::Kicked:
    case NotifyType::Killed:
      if (SilcDataTransfer* transfer = TransferOf(conn); transfer != nullptr && notification.client != nullptr)
        transfer->OnMemberGone(notification.client->id);
      break;
    default:
      break;
  }
}

void OnCommand(Client*, Connection*, bool, std::uint8_t command, std::uint8_t status) {
  if (status == 0) return;
  WriteLine(stderr, {"MyBot: COMMAND ", silc::wire::CommandName(command), ": ", silc::wire::StatusText(status)});
}

void OnGetAuthMethod(Client*, Connection* conn, std::string_view, std::uint16_t, AuthMethod requested,
                     AuthMethodCompletion completion, void* context) {
  SilcDataTransfer* transfer = TransferOf(conn);
  if (transfer == nullptr) return completion(true, AuthMethod::None, {}, context);
  transfer->AnswerAuthentication(requested, completion, context);
}

void OnVerifyPublicKey(Client*, Connection* conn, PeerType peer, ByteView key, std::uint16_t,
                       VerifyCompletion completion, void* context) {
  const SilcDataTransfer* transfer = TransferOf(conn);
  if (peer != PeerType::Server || transfer == nullptr) {
    WriteLine(stderr, {"MyBot: Refused a public key that a client presented"});
    completion(false, context);
    return;
  }
  completion(AcceptServerKey(*transfer, key), context);
}

void OnAskPassphrase(Client*, Connection*, PassphraseCompletion completion, void* context) {
  completion({}, context);
}

bool OnKeyAgreement(Client*, Connection*, ClientEntry*, std::string_view, std::uint16_t) { return false; }

}  // namespace Kestrova::callbacks
