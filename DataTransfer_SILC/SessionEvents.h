// SPDX-License-Identifier: Apache-2.0
// What the channel session tells the transfer object, and the lines the component writes about it: the library's
// messages, the server's key and authentication, the session's progress (connected, joined, lost and back),
// chunks and chat lines, notices.
#pragma once

#include "silc/client/ChannelSession.h"

namespace Kestrova {

class SilcDataTransfer;

class TransferEvents final : public silc::client::ChannelSession::Events {
 public:
  explicit TransferEvents(SilcDataTransfer& transfer) : transfer_(transfer) {}

  // "MyBot: " and the library's message, cut after 199 characters, on standard output, control characters masked
  // (the message may carry a server's text).
  void Say(silc::client::MessageType type, std::string_view text) override;
  // Accepts the server's key when it is the one recorded for the server at the first connection (recording it
  // then); refuses a different one, with a line.
  bool AcceptServerKey(const silc::client::ServerAddress& server, silc::ByteView key) override;
  void Authenticate(const silc::client::ServerAddress& server, silc::client::AuthMethod requested,
                    silc::client::AuthMethodCompletion completion, void* context) override;
  void AuthenticationRefused(const silc::client::ServerAddress& server) override;
  void Connected(const silc::client::ServerAddress& server, silc::client::Connection& connection) override;
  void Joined(silc::client::ChannelEntry& channel, bool rejoined) override;
  bool AdmitData(const silc::client::ClientEntry& sender, std::uint16_t flags,
                 const silc::client::SignatureCheck& signature) override;
  void Message(const silc::client::ClientEntry& sender, std::uint16_t flags, silc::ByteView message,
               const silc::client::SignatureCheck& signature) override;
  void FragmentDropped(const silc::client::ClientEntry& sender, silc::client::PartialAssembler::Outcome outcome) override;
  // Notices ("--- "), joins ("Join: " and the nickname) and the message of the day on standard output, their
  // control characters masked (the message of the day keeps its line ends).
  void Notify(const silc::client::Notification& notification) override;
  // "MyBot: COMMAND <name>: <status text>" on standard error for a command that could not be sent.
  void CommandFailed(std::uint8_t command, std::uint8_t status) override;
  // "MyBot: COMMAND REPLY <name>: <status text>" on standard error for a command that failed.
  void CommandReplied(bool success, const silc::client::CommandReply& reply) override;
  void SendingHeld(std::string_view why) override;
  void Lost(const silc::client::Loss& loss) override;
  void Ended(std::string_view why) override;

 private:
  SilcDataTransfer& transfer_;
};

}  // namespace Kestrova
