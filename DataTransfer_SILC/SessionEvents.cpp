// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/SessionEvents.h"

#include <cstdio>
#include <string>

#include "DataTransfer_SILC/KeyFiles.h"
#include "DataTransfer_SILC/Output.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/client/TerminalText.h"
#include "silc/keys/ServerKeyRecord.h"
#include "silc/wire/Names.h"
#include "silc/wire/Notify.h"

namespace Kestrova {
namespace {

using namespace silc::client;

constexpr std::size_t kSayLimit = 199;

std::string HostAndPortText(const ServerAddress& server) { return server.host + " port " + std::to_string(server.port); }

std::string Seconds(std::chrono::milliseconds delay) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(delay.count()) / 1000.0);
  return text;
}

}  // namespace

void TransferEvents::Say(MessageType, std::string_view text) {
  WriteLine(stdout, {"MyBot: ", MaskControlCharacters(text.substr(0, kSayLimit))});
}

bool TransferEvents::AcceptServerKey(const ServerAddress& address, silc::ByteView key) {
  const std::string record = ServerKeyPath(transfer_.keyDirectory, address);
  const std::string server = HostAndPortText(address);
  using silc::keys::ServerKeyCheck;
  switch (silc::keys::CheckServerKey(record, key).check) {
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

void TransferEvents::Authenticate(const ServerAddress&, AuthMethod requested, AuthMethodCompletion completion,
                                  void* context) {
  transfer_.AnswerAuthentication(requested, completion, context);
}

void TransferEvents::AuthenticationRefused(const ServerAddress&) {
  WriteLine(stderr, {"MyBot: Connecting failed (protocol failure)"});
  transfer_.SayAuthenticationRefused();
}

void TransferEvents::Connected(const ServerAddress&, Connection& connection) {
  transfer_.progress = 0.5f;
  transfer_.connection = &connection;
  transfer_.ownClientId = IdDataText(connection.LocalId());
  transfer_.clientIdPayload = EncodeClientIdPayload(connection);
}

void TransferEvents::Joined(ChannelEntry& channel, bool rejoined) {
  transfer_.joinedChannel = &channel;
  transfer_.progress = 1.0f;
  if (rejoined)
    WriteLine(stderr, {"MyBot: Rejoined ", MaskControlCharacters(channel.name), " on ",
                       ServerText(transfer_.session->Server())});
  if (transfer_.privateChannel && !transfer_.session->Private() && !transfer_.saidNoPrivateKey) {
    WriteLine(stderr, {"MyBot: Could not make the channel's private key; no chunk will be sent"});
    transfer_.saidNoPrivateKey = true;
  }
}

bool TransferEvents::AdmitData(const ClientEntry& sender, std::uint16_t flags, const SignatureCheck& signature) {
  return transfer_.AdmitChunk(sender.nickname, flags, signature);
}

void TransferEvents::Message(const ClientEntry& sender, std::uint16_t flags, silc::ByteView message,
                             const SignatureCheck& signature) {
  transfer_.HandleMessage(sender.nickname, flags, message, signature);
}

void TransferEvents::FragmentDropped(const ClientEntry& sender, PartialAssembler::Outcome outcome) {
  if (outcome == PartialAssembler::Outcome::TooLarge) transfer_.refusals.Report(sender.nickname, ChunkRefusal::TooLarge);
}

void TransferEvents::Notify(const Notification& notification) {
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
    default:
      break;
  }
}

void TransferEvents::CommandFailed(std::uint8_t command, std::uint8_t status) {
  WriteLine(stderr, {"MyBot: COMMAND ", silc::wire::CommandName(command), ": ", silc::wire::StatusText(status)});
}

void TransferEvents::CommandReplied(bool, const CommandReply& reply) {
  if (reply.status == 0) return;
  WriteLine(stderr, {"MyBot: COMMAND REPLY ", silc::wire::CommandName(reply.command), ": ",
                     silc::wire::StatusText(reply.status)});
}

void TransferEvents::SendingHeld(std::string_view why) {
  WriteLine(stderr, {"MyBot: Chunks not sent: the channel is not private (", why, ")"});
}

// With reconnection a loss is one line (and one more for chunks that may not have arrived); without it, the lines
// and progress of before, and the chunks a broken connection never sent are counted.
void TransferEvents::Lost(const Loss& loss) {
  transfer_.connection = nullptr;
  transfer_.joinedChannel = nullptr;
  if (loss.possiblyLost > 0)
    WriteLine(stderr, {"MyBot: ", std::to_string(loss.possiblyLost), " chunks sent to ", ServerText(loss.server),
                       " may not have arrived: it had not acknowledged them when the connection broke"});
  if (loss.next) {
    transfer_.progress = 0.5f;
    WriteLine(stderr, {"MyBot: Connection to ", ServerText(loss.server), " lost (", MaskControlCharacters(loss.cause),
                       "); trying ", ServerText(*loss.next), " in ", Seconds(loss.delay), " s"});
    return;
  }
  switch (loss.kind) {
    case LossKind::Unreachable:
      WriteLine(stderr, {"MyBot: Could not connect to server"});
      if (loss.refusal)
        WriteLine(stderr, {"MyBot: Refused by the server: ", MaskControlCharacters(loss.refusal->Reason())});
      transfer_.progress = -1.0f;
      break;
    case LossKind::Disconnected:
      transfer_.ended = true;
      WriteLine(stdout, {"MyBot: ", silc::wire::StatusText(loss.status), ":",
                         loss.message.empty() ? "(no message)" : MaskControlCharacters(loss.message)});
      break;
    case LossKind::Kicked:
      transfer_.progress = 0.5f;
      WriteLine(stderr, {"MyBot: Off the channel: ", MaskControlCharacters(loss.cause)});
      break;
    case LossKind::JoinFailed:
      break;  // the JOIN reply's line said it
  }
  if (loss.unsent > 0) {
    transfer_.chunksNotSent += loss.unsent;
    WriteLine(stderr, {"MyBot: ", std::to_string(loss.unsent), " chunks were not sent: the connection to ",
                       ServerText(loss.server), " ended first"});
  }
}

void TransferEvents::Ended(std::string_view why) {
  transfer_.ended = true;
  transfer_.progress = -1.0f;
  transfer_.connection = nullptr;
  transfer_.joinedChannel = nullptr;
  WriteLine(stderr, {"MyBot: Stopped trying to connect: ", why});
}

}  // namespace Kestrova
