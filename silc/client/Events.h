// SPDX-License-Identifier: Apache-2.0
// The application's callbacks bound to one client and connection; null entries are skipped.
#pragma once

#include <string>
#include <string_view>

#include "silc/client/Client.h"

namespace silc::client {

class Events {
 public:
  Events(const ClientOperations& ops, Client* client, Connection* conn) : ops_(ops), client_(client), conn_(conn) {}

  const ClientOperations& Ops() const { return ops_; }
  Client* GetClient() const { return client_; }
  Connection* GetConnection() const { return conn_; }

  void Say(MessageType type, std::string_view text) const {
    if (ops_.say) ops_.say(client_, conn_, type, text);
  }
  void Connected(ConnectionStatus status) const {
    if (ops_.connected) ops_.connected(client_, conn_, status);
  }
  void Disconnected(std::uint8_t status, std::string_view message) const {
    if (ops_.disconnected) ops_.disconnected(client_, conn_, status, message);
  }
  void Failure(FailureKind kind, std::uint32_t status) const {
    if (ops_.failure) ops_.failure(client_, conn_, kind, status);
  }
  void Notify(const Notification& notification) const {
    if (ops_.notify) ops_.notify(client_, conn_, notification);
  }
  void Command(bool success, std::uint8_t command, std::uint8_t status) const {
    if (ops_.command) ops_.command(client_, conn_, success, command, status);
  }
  void CommandReplied(bool success, const CommandReply& reply) const {
    if (ops_.commandReply) ops_.commandReply(client_, conn_, success, reply);
  }
  void ChannelMessage(ClientEntry* sender, ChannelEntry* channel, std::uint16_t flags, ByteView message,
                      const SignatureCheck& signature) const {
    if (ops_.channelMessage) ops_.channelMessage(client_, conn_, sender, channel, flags, message, signature);
  }
  void PrivateMessage(ClientEntry* sender, std::uint16_t flags, ByteView message,
                      const SignatureCheck& signature) const {
    if (ops_.privateMessage) ops_.privateMessage(client_, conn_, sender, flags, message, signature);
  }

 private:
  const ClientOperations& ops_;
  Client* client_;
  Connection* conn_;
};

}  // namespace silc::client
