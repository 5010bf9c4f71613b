// SPDX-License-Identifier: Apache-2.0
// The client callbacks that answer the library's questions or only report what happened. Each acts on the
// transfer object that the connection carries as its context.
#pragma once

#include "silc/client/Client.h"

namespace Kestrova::callbacks {

using namespace silc::client;
using silc::ByteView;

// "MyBot: " and the library's message, cut after 199 characters, on standard output. The message may carry a
// server's text: its control characters are masked.
void OnSay(Client* client, Connection* conn, MessageType type, std::string_view text);

// Hands the message to the transfer object: chat lines are echoed, chunks delivered.
void OnChannelMessage(Client* client, Connection* conn, ClientEntry* sender, ChannelEntry* channel,
                      std::uint16_t flags, ByteView message, const SignatureCheck& signature);

// Notices ("--- "), joins ("Join: " and the nickname) and the message of the day on standard output, their control
// characters masked (the message of the day keeps its line ends); a member that leaves or signs off ends its
// unfinished chunks.
void OnNotify(Client* client, Connection* conn, const Notification& notification);

// "MyBot: COMMAND <name>: <status text>" on standard error for a command that failed.
void OnCommand(Client* client, Connection* conn, bool success, std::uint8_t command, std::uint8_t status);

// Authenticates as the server asks (see SilcDataTransfer::AnswerAuthentication); without a transfer object,
// without authentication.
void OnGetAuthMethod(Client* client, Connection* conn, std::string_view host, std::uint16_t port,
                     AuthMethod requested, AuthMethodCompletion completion, void* context);

// Accepts the server's key when it is the one recorded for the server at the first connection (recording it
// then); refuses a different one, and every key presented by any other peer.
void OnVerifyPublicKey(Client* client, Connection* conn, PeerType peer, ByteView key, std::uint16_t keyType,
                       VerifyCompletion completion, void* context);

// Always answers with the empty passphrase.
void OnAskPassphrase(Client* client, Connection* conn, PassphraseCompletion completion, void* context);

// Never agrees.
bool OnKeyAgreement(Client* client, Connection* conn, ClientEntry* from, std::string_view host, std::uint16_t port);

}  // namespace Kestrova::callbacks
