// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/NamePrep.h"
#include "server/Server.h"

namespace silc::server {

namespace {
// The look-ups a client library sends on its own, for every member it meets: never a reason to drop it.
bool IsLookup(wire::CommandId command) {
  return command == wire::CommandId::Whois || command == wire::CommandId::Identify;
}
}  // namespace

void Server::Reply(Connection& conn, wire::CommandId command, std::uint16_t ident, wire::CommandStatus status,
                   std::span<const wire::Argument> arguments) {
  Bytes statusPayload = wire::EncodeStatus(status);
  std::vector<wire::Argument> all{{1, statusPayload}};
  all.insert(all.end(), arguments.begin(), arguments.end());
  auto payload = wire::EncodeCommand(command, ident, all);
  if (!payload) return log_.Info(conn.Peer(), "cannot encode a command reply: " + payload.ErrorText());
  Send(conn, wire::PacketType::CommandReply, *payload);
}

void Server::ReplyError(Connection& conn, wire::CommandId command, std::uint16_t ident, wire::StatusCode status,
                        std::initializer_list<wire::Argument> arguments) {
  Reply(conn, command, ident, {static_cast<std::uint8_t>(status), 0}, arguments);
}

void Server::HandleCommand(Connection& conn, ByteView payload) {
  auto cmd = wire::DecodeCommand(payload);
  if (!cmd) return log_.Info(conn.Peer(), "malformed command dropped: " + cmd.ErrorText());
  if (conn.heldCommands.empty() && conn.pacer.Take(Connection::Clock::now())) return RunCommand(conn, *cmd);
  // Faster than the pacer allows: the command waits its turn, in order with those already waiting.
  if (conn.heldCommands.size() >= Connection::kMaxHeldCommands && !IsLookup(cmd->command))
    return Drop(conn, wire::StatusCode::ResourceLimit, "Too many commands (flood)");
  log_.Packet(conn.Peer(), [&] {
    return "command " + std::string(wire::CommandName(static_cast<std::uint8_t>(cmd->command))) + " held, " +
           std::to_string(conn.heldCommands.size() + 1) + " waiting";
  });
  conn.heldCommands.emplace_back(payload.begin(), payload.end());
  ScheduleHeldCommands(conn);
}

void Server::ScheduleHeldCommands(Connection& conn) {
  if (conn.drainScheduled) return;
  conn.drainScheduled = true;
  loop_.After(conn.pacer.UntilNext(Connection::Clock::now()), [this, id = conn.Id()] { RunHeldCommands(id); });
}

void Server::RunHeldCommands(ConnectionId id) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  Connection& conn = *it->second;
  conn.drainScheduled = false;
  while (!conn.heldCommands.empty() && !conn.closing && conn.pacer.Take(Connection::Clock::now())) {
    Bytes payload = std::move(conn.heldCommands.front());
    conn.heldCommands.pop_front();
    auto cmd = wire::DecodeCommand(payload);  // it decoded when it was held
    RunCommand(conn, *cmd);
    if (!connections_.contains(id)) return;
  }
  if (!conn.heldCommands.empty() && !conn.closing) ScheduleHeldCommands(conn);
}

void Server::RunCommand(Connection& conn, const wire::CommandPayload& cmd) {
  log_.Packet(conn.Peer(),
              [&] { return "command " + std::string(wire::CommandName(static_cast<std::uint8_t>(cmd.command))); });
  using C = wire::CommandId;
  switch (cmd.command) {
    case C::Whois: return CommandWhois(conn, cmd);
    case C::Identify: return CommandIdentify(conn, cmd);
    case C::Nick: return CommandNick(conn, cmd);
    case C::Info: return CommandInfo(conn, cmd);
    case C::Ping: return CommandPing(conn, cmd);
    case C::Motd: return CommandMotd(conn, cmd);
    case C::Quit: return CommandQuit(conn, cmd);
    case C::Users: return CommandUsers(conn, cmd);
    case C::Getkey: return CommandGetkey(conn, cmd);
    case C::Join: return CommandJoin(conn, cmd);
    case C::Leave: return CommandLeave(conn, cmd);
    case C::Cmode: return CommandCmode(conn, cmd);
    case C::Kick: return CommandKick(conn, cmd);
    default: return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::UnknownCommand);
  }
}

void Server::CommandNick(Connection& conn, const wire::CommandPayload& cmd) {
  auto nick = cmd.arguments.Get(1);
  if (!nick) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NotEnoughParams);
  if (!wire::PrepareIdentifier(AsText(*nick))) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::BadNickname);
  Client& client = *conn.client;
  wire::Id oldId = ClientIdOf(client);
  if (!registry_.ChangeNickname(client, std::string(AsText(*nick))))
    return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NicknameInUse);
  wire::Id newId = ClientIdOf(client);
  Bytes oldPayload = wire::EncodeIdPayload(oldId), newPayload = wire::EncodeIdPayload(newId);
  for (Channel* channel : client.channels)
    SendChannelNotify(*channel, wire::NotifyType::NickChange,
                      {{1, oldPayload}, {2, newPayload}, {3, AsBytes(client.nickname)}}, &client);
  log_.Info(conn.Peer(), "nickname now " + client.nickname);
  Reply(conn, cmd.command, cmd.ident, {}, {{2, newPayload}, {3, AsBytes(client.nickname)}});
}

void Server::CommandInfo(Connection& conn, const wire::CommandPayload& cmd) {
  std::string info = std::string(kVersion) + " on " + serverName_ + ": " + std::to_string(registry_.ClientCount()) +
                     " clients, " + std::to_string(registry_.ChannelCount()) + " channels";
  Bytes id = wire::EncodeIdPayload(ServerId());
  Reply(conn, cmd.command, cmd.ident, {}, {{2, id}, {3, AsBytes(serverName_)}, {4, AsBytes(info)}});
}

void Server::CommandPing(Connection& conn, const wire::CommandPayload& cmd) {
  auto arg = cmd.arguments.Get(1);
  if (!arg) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NoServerId);
  auto id = wire::DecodeIdPayload(*arg);
  if (!id || !(*id == ServerId())) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NoSuchServerId);
  Reply(conn, cmd.command, cmd.ident, {}, {});
}

void Server::CommandMotd(Connection& conn, const wire::CommandPayload& cmd) {
  Bytes id = wire::EncodeIdPayload(ServerId());
  Reply(conn, cmd.command, cmd.ident, {}, {{2, id}, {3, AsBytes(options_.motd)}});
}

void Server::CommandQuit(Connection& conn, const wire::CommandPayload& cmd) {
  std::string message(AsText(cmd.arguments.Get(1).value_or(ByteView{})).substr(0, 128));
  if (conn.client) SignOff(*conn.client, message);
  conn.client = nullptr;
  // No reply: the connection closes once what is queued for it is written.
  CloseWhenWritten(conn, "client quit");
}

}  // namespace silc::server
