// SPDX-License-Identifier: Apache-2.0
// The local SILC server: accepts client connections, runs their key exchange and registration, answers
// their commands and relays channel messages, all in one thread on one event loop.
#pragma once

#include <map>
#include <span>
#include <memory>
#include <string>
#include <vector>

#include "server/Admission.h"
#include "server/Connection.h"
#include "server/EventLoop.h"
#include "server/Log.h"
#include "server/Options.h"
#include "server/Registry.h"
#include "server/Socket.h"
#include "silc/keys/KeyPair.h"
#include "silc/ske/Step.h"
#include "silc/wire/Command.h"
#include "silc/wire/Names.h"
#include "silc/wire/Notify.h"

namespace silc::server {

class Server {
 public:
  static constexpr const char* kSoftwareVersion = "1.0.0";
  static constexpr const char* kVersion = "SILC-1.2-1.0.0 silc-local-server";

  // Binds the listening socket and watches it; the server accepts connections once Run() is called.
  static Result<std::unique_ptr<Server>> Create(Options options, keys::KeyPair key,
                                                std::shared_ptr<const Admission> admission, Log& log);

  std::uint16_t Port() const { return listening_.port; }
  // Serves until Shutdown(), then disconnects every client and returns.
  void Run();
  void Shutdown() { loop_.Stop(); }
  EventLoop& Loop() { return loop_; }
  // Takes the settings read again (on SIGHUP) that can change while it runs, and says which changes wait for a
  // restart. Clients that connect from then on are admitted as `admission` says; connected ones stay.
  void Reconfigure(const Options& next, std::shared_ptr<const Admission> admission);

 private:
  Server(Options options, keys::KeyPair key, std::shared_ptr<const Admission> admission, Log& log,
         Listening listening, EventLoop loop);

  // Connections (Server.cpp).
  void OnAccept();
  void OnSocket(Connection& conn, short revents);
  // Reads one buffer and handles the whole packets in it; true when bytes were read and the connection is
  // still open for more.
  bool ReadPackets(Connection& conn);
  // The client is gone (a write failed): what it sent before is still served, then the connection closes.
  void CloseAfterInput(Connection& conn, const std::string& why);
  void FlushAll();
  void Housekeeping();
  void SendHeartbeats();
  void UpdateReading();
  // Signs the client off and sends it a DISCONNECT saying why; the connection closes once that is written.
  void Drop(Connection& conn, wire::StatusCode status, const std::string& why,
            Log::Priority priority = Log::Priority::Info);
  // Reads nothing more from the connection and closes it once its output is written, or after a while.
  void CloseWhenWritten(Connection& conn, const std::string& why);
  void Close(Connection& conn, const std::string& why);
  void ReapClosed();
  void DisconnectAll(const std::string& why);

  // Sending (Server.cpp).
  void Send(Connection& conn, wire::PacketType type, ByteView data, const wire::Id& dst = {});
  void SendToChannel(const Channel& channel, wire::PacketType type, ByteView data, const Client* except);
  void SendNotify(Connection& conn, wire::NotifyType type, std::initializer_list<wire::Argument> arguments,
                  const wire::Id& dst = {});
  void SendChannelNotify(const Channel& channel, wire::NotifyType type,
                         std::initializer_list<wire::Argument> arguments, const Client* except = nullptr);

  // Packets by connection phase (Packets.cpp).
  void HandlePacket(Connection& conn, wire::Packet& packet);
  void HandleHandshake(Connection& conn, wire::Packet& packet);
  // Sends and installs keys as a key-exchange step says; false when the connection had to be dropped.
  bool ApplyEffects(Connection& conn, const std::vector<ske::Effect>& effects);
  void HandleNewClient(Connection& conn, wire::Packet& packet);
  void HandleRegistered(Connection& conn, wire::Packet& packet);
  void HandleRekey(Connection& conn, wire::Packet& packet);
  void SendWelcome(Connection& conn);

  // Commands (Commands.cpp, Queries.cpp).
  // Runs the command now, or holds it while its client sends faster than its pacer allows.
  void HandleCommand(Connection& conn, ByteView payload);
  void ScheduleHeldCommands(Connection& conn);
  void RunHeldCommands(ConnectionId id);
  void RunCommand(Connection& conn, const wire::CommandPayload& cmd);
  void Reply(Connection& conn, wire::CommandId command, std::uint16_t ident, wire::CommandStatus status,
             std::span<const wire::Argument> arguments);
  void Reply(Connection& conn, wire::CommandId command, std::uint16_t ident, wire::CommandStatus status,
             std::initializer_list<wire::Argument> arguments) {
    Reply(conn, command, ident, status, std::span(arguments.begin(), arguments.size()));
  }
  // One reply per item: a plain status for a single item, otherwise a list with the failures last.
  struct ReplyItem {
    wire::StatusCode error = wire::StatusCode::Ok;
    std::vector<std::pair<std::uint8_t, Bytes>> arguments;
  };
  void ReplyList(Connection& conn, const wire::CommandPayload& cmd, std::vector<ReplyItem> items);
  ReplyItem WhoisItem(const Client& client) const;
  ReplyItem IdentifyItem(const wire::Id& id) const;
  void ReplyError(Connection& conn, wire::CommandId command, std::uint16_t ident, wire::StatusCode status,
                  std::initializer_list<wire::Argument> arguments = {});
  void CommandWhois(Connection& conn, const wire::CommandPayload& cmd);
  void CommandIdentify(Connection& conn, const wire::CommandPayload& cmd);
  void CommandNick(Connection& conn, const wire::CommandPayload& cmd);
  void CommandInfo(Connection& conn, const wire::CommandPayload& cmd);
  void CommandPing(Connection& conn, const wire::CommandPayload& cmd);
  void CommandMotd(Connection& conn, const wire::CommandPayload& cmd);
  void CommandQuit(Connection& conn, const wire::CommandPayload& cmd);
  void CommandUsers(Connection& conn, const wire::CommandPayload& cmd);
  void CommandGetkey(Connection& conn, const wire::CommandPayload& cmd);
  void CommandJoin(Connection& conn, const wire::CommandPayload& cmd);
  void CommandLeave(Connection& conn, const wire::CommandPayload& cmd);
  void CommandCmode(Connection& conn, const wire::CommandPayload& cmd);
  void CommandKick(Connection& conn, const wire::CommandPayload& cmd);
  // The channel that argument 1 names when the client is on it; otherwise replies with the error and gives null.
  Channel* JoinedChannelArgument(Connection& conn, const wire::CommandPayload& cmd);
  // While a channel is in private-key mode the server sends no channel key (ChannelModes.cpp).
  static bool UsesPrivateKeys(const Channel& channel);

  // Channels (Channels.cpp).
  void RelayChannelMessage(Connection& conn, wire::Packet& packet);
  void RelayPrivateMessage(Connection& conn, wire::Packet& packet);
  void SendChannelKey(const Channel& channel, const Client* except);
  void LeaveChannel(Client& client, Channel& channel, wire::NotifyType why, std::string_view message);
  void SignOff(Client& client, std::string_view message);
  Bytes JoinReplyMembers(const Channel& channel, Bytes& modes) const;

  std::string NickAtServer(const Client& client) const { return client.nickname + "@" + serverName_; }
  wire::Id ServerId() const;
  wire::Id ChannelIdOf(const Channel& channel) const;
  wire::Id ClientIdOf(const Client& client) const;
  Connection* ConnectionOf(const Client& client) const;

  Options options_;
  keys::KeyPair key_;
  std::shared_ptr<const Admission> admission_;
  Log& log_;
  Listening listening_;
  std::string serverName_;
  EventLoop loop_;
  Registry registry_;
  std::map<ConnectionId, std::unique_ptr<Connection>> connections_;
  std::vector<std::unique_ptr<Connection>> closed_;
  ConnectionId nextConnection_ = 1;
  Connection::Clock::time_point lastHeartbeat_ = Connection::Clock::now();
};

}  // namespace silc::server
