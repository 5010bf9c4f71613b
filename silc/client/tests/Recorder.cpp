// SPDX-License-Identifier: Apache-2.0
#include "silc/client/tests/Recorder.h"

namespace silc::client::testing {

namespace {

Recorder& Of(Client* client) { return *static_cast<Recorder*>(client->Application()); }

void Say(Client* c, Connection*, MessageType, std::string_view text) { Of(c).says.emplace_back(text); }

Recorder::Message Recorded(ClientEntry* sender, std::uint16_t flags, ByteView message, ChannelEntry* channel,
                           const SignatureCheck& signature) {
  return {sender->nickname, flags, std::string(AsText(message)), channel, signature.status,
          Bytes(signature.fingerprint.begin(), signature.fingerprint.end())};
}

void ChannelMessage(Client* c, Connection*, ClientEntry* sender, ChannelEntry* channel, std::uint16_t flags,
                    ByteView message, const SignatureCheck& signature) {
  Of(c).messages.push_back(Recorded(sender, flags, message, channel, signature));
  Of(c).reported.push_back("message " + Of(c).messages.back().text);
  if (Of(c).onMessage) Of(c).onMessage();
}

void PrivateMessage(Client* c, Connection*, ClientEntry* sender, std::uint16_t flags, ByteView message,
                    const SignatureCheck& signature) {
  Of(c).privateMessages.push_back(Recorded(sender, flags, message, nullptr, signature));
  Of(c).reported.push_back("private " + Of(c).privateMessages.back().text);
}

void Notify(Client* c, Connection*, const Notification& n) {
  Of(c).notes.push_back({n.type, std::string(n.text), n.client ? n.client->nickname : ""});
  Of(c).reported.push_back("note " + std::to_string(n.type) + " " + Of(c).notes.back().nick);
}

void CommandReplied(Client* c, Connection*, bool success, const CommandReply& reply) {
  Of(c).replies.push_back({success, reply.command, reply.status, reply.channel});
  if (Of(c).onReply) Of(c).onReply();
}

void Connected(Client* c, Connection* conn, ConnectionStatus status) {
  Of(c).connected.push_back(status);
  Of(c).lastConnection = conn;
  if (Of(c).closeOnFailure && status != ConnectionStatus::Success) c->CloseConnection(conn);
}

void Disconnected(Client* c, Connection*, std::uint8_t status, std::string_view message) {
  Of(c).disconnected.emplace_back(status, std::string(message));
}

void Verify(Client* c, Connection*, PeerType, ByteView key, std::uint16_t, VerifyCompletion done, void* context) {
  Recorder& r = Of(c);
  r.verifiedKeys.emplace_back(key.begin(), key.end());
  if (r.answerVerifyLater) {
    r.laterCompletion = done;
    r.laterContext = context;
    return;
  }
  done(r.acceptKey, context);
}

void GetAuthMethod(Client* c, Connection*, std::string_view, std::uint16_t, AuthMethod requested,
                   AuthMethodCompletion done, void* context) {
  Recorder& r = Of(c);
  r.requestedMethods.push_back(requested);
  auto answer = [&r, done, context] { done(true, r.authMethod, AsBytes(r.authData), context); };
  if (r.answerQuestionsLater) r.pendingAnswer = answer;
  else answer();
}

void AskPassphrase(Client* c, Connection*, PassphraseCompletion done, void* context) {
  Recorder& r = Of(c);
  ++r.passphraseQuestions;
  auto answer = [&r, done, context] { done(AsBytes(r.passphrase), context); };
  if (r.answerQuestionsLater) r.pendingAnswer = answer;
  else answer();
}

void Failure(Client* c, Connection*, FailureKind kind, std::uint32_t status) {
  Of(c).failures.emplace_back(kind, status);
}

const ClientOperations kOperations = {
    Say,           ChannelMessage, PrivateMessage, Notify,  nullptr, CommandReplied, Connected, Disconnected,
    GetAuthMethod, Verify,         AskPassphrase, Failure, nullptr, nullptr,        nullptr,
};

}  // namespace

const ClientOperations& RecordingOperations() { return kOperations; }

}  // namespace silc::client::testing
