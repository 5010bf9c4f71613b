// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/NamePrep.h"
#include "server/Server.h"
#include "silc/wire/ChannelKey.h"

namespace silc::server {

namespace {
constexpr std::size_t kMaxChannelName = 256;
constexpr std::size_t kMaxChannelsPerClient = 32;

}  // namespace

Bytes Server::JoinReplyMembers(const Channel& channel, Bytes& modes) const {
  Bytes ids;
  ByteWriter idWriter(ids), modeWriter(modes);
  for (const Member& member : channel.members) {
    wire::AppendIdPayload(idWriter, ClientIdOf(*member.client));
    modeWriter.U32(member.mode);
  }
  return ids;
}

void Server::SendChannelKey(const Channel& channel, const Client* except) {
  auto id = wire::ChannelId::From(ChannelIdOf(channel));
  Bytes payload = wire::EncodeChannelKey(*id, Registry::kChannelCipher, channel.key);
  SendToChannel(channel, wire::PacketType::ChannelKey, payload, except);
}

void Server::CommandJoin(Connection& conn, const wire::CommandPayload& cmd) {
  auto nameArg = cmd.arguments.Get(1);
  auto idArg = cmd.arguments.Get(2);
  if (!nameArg || !idArg) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NotEnoughParams);
  Client& client = *conn.client;
  auto id = wire::DecodeIdPayload(*idArg);
  if (!id || !(*id == ClientIdOf(client)))
    return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::BadClientId, {{2, *idArg}});
  auto cipher = cmd.arguments.Get(4), hmac = cmd.arguments.Get(5);
  if ((cipher && AsText(*cipher) != Registry::kChannelCipher) || (hmac && AsText(*hmac) != Registry::kChannelHmac))
    return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::UnknownAlgorithm);
  std::string_view name = AsText(*nameArg).substr(0, kMaxChannelName);
  auto prepared = wire::PrepareChannelName(name);
  if (!prepared) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::BadChannel);
  if (Channel* existing = registry_.FindChannelByName(*prepared); existing && FindMember(*existing, client)) {
    Bytes channelId = wire::EncodeIdPayload(ChannelIdOf(*existing));
    return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::UserOnChannel, {{2, *idArg}, {3, channelId}});
  }
  if (client.channels.size() >= kMaxChannelsPerClient)
    return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::ResourceLimit);

  auto [channel, created] = registry_.Join(client, name, *prepared);
  log_.Info(conn.Peer(), client.nickname + (created ? " created " : " joined ") + channel->name);
  // The members already there get the new key first; the joiner gets it in the reply. A channel whose members
  // use private keys gets neither.
  const bool sendKey = !UsesPrivateKeys(*channel);
  if (sendKey) SendChannelKey(*channel, &client);

  wire::Id channelId = ChannelIdOf(*channel);
  Bytes channelIdPayload = wire::EncodeIdPayload(channelId);
  Bytes clientIdPayload = wire::EncodeIdPayload(ClientIdOf(client));
  // Left empty, and so out of the reply, when no key is sent.
  Bytes keyPayload =
      sendKey ? wire::EncodeChannelKey(*wire::ChannelId::From(channelId), Registry::kChannelCipher, channel->key)
              : Bytes{};
  Bytes modes;
  Bytes members = JoinReplyMembers(*channel, modes);
  Bytes mode = U32Bytes(channel->mode), createdFlag = U32Bytes(created ? 1 : 0);
  Bytes count = U32Bytes(static_cast<std::uint32_t>(channel->members.size()));
  Reply(conn, cmd.command, cmd.ident, {},
        {{2, AsBytes(channel->name)}, {3, channelIdPayload}, {4, clientIdPayload}, {5, mode}, {6, createdFlag},
         {7, keyPayload}, {11, AsBytes(Registry::kChannelHmac)}, {12, count}, {13, members}, {14, modes}});
  SendChannelNotify(*channel, wire::NotifyType::Join, {{1, clientIdPayload}, {2, channelIdPayload}});
}

Channel* Server::JoinedChannelArgument(Connection& conn, const wire::CommandPayload& cmd) {
  auto idArg = cmd.arguments.Get(1);
  if (!idArg) {
    ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NoChannelId);
    return nullptr;
  }
  auto id = wire::DecodeIdPayload(*idArg);
  const bool channelId = id && id->Type() == wire::IdType::Channel;
  Channel* channel = channelId ? registry_.FindChannel(id->Raw()) : nullptr;
  const wire::StatusCode status = !channelId                           ? wire::StatusCode::BadChannelId
                                  : channel == nullptr                  ? wire::StatusCode::NoSuchChannelId
                                  : !FindMember(*channel, *conn.client) ? wire::StatusCode::NotOnChannel
                                                                        : wire::StatusCode::Ok;
  if (status == wire::StatusCode::Ok) return channel;
  ReplyError(conn, cmd.command, cmd.ident, status, {{2, *idArg}});
  return nullptr;
}

void Server::CommandLeave(Connection& conn, const wire::CommandPayload& cmd) {
  Channel* channel = JoinedChannelArgument(conn, cmd);
  if (!channel) return;
  Reply(conn, cmd.command, cmd.ident, {}, {{2, *cmd.arguments.Get(1)}});
  log_.Info(conn.Peer(), conn.client->nickname + " left " + channel->name);
  LeaveChannel(*conn.client, *channel, wire::NotifyType::Leave, {});
}

// KICK: (1) channel ID, (2) the client ID of the member to remove, (3) a comment. Founders and operators may kick;
// the whole channel hears of it, the kicked member too, before the member is removed.
void Server::CommandKick(Connection& conn, const wire::CommandPayload& cmd) {
  Channel* channel = JoinedChannelArgument(conn, cmd);
  if (!channel) return;
  const ByteView channelArg = *cmd.arguments.Get(1);
  if ((FindMember(*channel, *conn.client)->mode & Registry::kFounderAndOperator) == 0)
    return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NoChannelPriv, {{2, channelArg}});
  auto clientArg = cmd.arguments.Get(2);
  auto id = clientArg ? wire::DecodeIdPayload(*clientArg) : Result<wire::Id>(Error{"no client ID"});
  Client* kicked = id && id->Type() == wire::IdType::Client ? registry_.FindClient(id->Raw()) : nullptr;
  if (kicked == nullptr) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NoSuchClientId);
  if (!FindMember(*channel, *kicked))
    return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::UserNotOnChannel, {{2, channelArg}});
  const Bytes kickedId = wire::EncodeIdPayload(ClientIdOf(*kicked));
  Reply(conn, cmd.command, cmd.ident, {}, {{2, channelArg}, {3, kickedId}});
  log_.Info(conn.Peer(), conn.client->nickname + " kicked " + kicked->nickname + " from " + channel->name);
  const Bytes kicker = wire::EncodeIdPayload(ClientIdOf(*conn.client));
  const ByteView comment = cmd.arguments.Get(3).value_or(ByteView{});
  SendChannelNotify(*channel, wire::NotifyType::Kicked, {{1, kickedId}, {2, comment}, {3, kicker}});
  if (registry_.Leave(*kicked, *channel) && !UsesPrivateKeys(*channel)) SendChannelKey(*channel, nullptr);
}

void Server::LeaveChannel(Client& client, Channel& channel, wire::NotifyType why, std::string_view message) {
  Bytes clientId = wire::EncodeIdPayload(ClientIdOf(client));
  if (why == wire::NotifyType::Signoff && !message.empty())
    SendChannelNotify(channel, why, {{1, clientId}, {2, AsBytes(message)}}, &client);
  else
    SendChannelNotify(channel, why, {{1, clientId}}, &client);
  if (registry_.Leave(client, channel) && !UsesPrivateKeys(channel)) SendChannelKey(channel, nullptr);
}

void Server::SignOff(Client& client, std::string_view message) {
  if (Connection* conn = ConnectionOf(client)) log_.Info(conn->Peer(), client.nickname + " signed off");
  while (!client.channels.empty()) LeaveChannel(client, *client.channels.back(), wire::NotifyType::Signoff, message);
  registry_.RemoveClient(client);
}

void Server::RelayChannelMessage(Connection& conn, wire::Packet& packet) {
  Client& sender = *conn.client;
  Channel* channel = packet.dst.Type() == wire::IdType::Channel ? registry_.FindChannel(packet.dst.Raw()) : nullptr;
  if (!channel || !FindMember(*channel, sender)) {
    Bytes status{static_cast<std::uint8_t>(channel ? wire::StatusCode::NotOnChannel : wire::StatusCode::NoSuchChannelId)};
    Bytes id = wire::EncodeIdPayload(packet.dst);
    return SendNotify(conn, wire::NotifyType::Error, {{1, status}, {2, id}});
  }
  sender.lastMessage = Connection::Clock::now();
  // The payload stays as the sender encrypted it under the channel key; only the header is ours per link.
  wire::OutgoingPacket out{wire::PacketType::ChannelMessage, 0, packet.src, packet.dst, packet.data};
  for (const Member& member : channel->members) {
    if (member.client == &sender) continue;
    Connection* target = ConnectionOf(*member.client);
    if (!target) continue;
    if (auto queued = target->Queue(out); !queued) log_.Info(target->Peer(), "cannot relay: " + queued.ErrorText());
  }
  log_.Packet(conn.Peer(), [&] { return "relayed to " + std::to_string(channel->members.size() - 1) + " members"; });
}

void Server::RelayPrivateMessage(Connection& conn, wire::Packet& packet) {
  const Client* target = packet.dst.Type() == wire::IdType::Client ? registry_.FindClient(packet.dst.Raw()) : nullptr;
  Connection* targetConn = target ? ConnectionOf(*target) : nullptr;
  if (!targetConn) {
    Bytes status{static_cast<std::uint8_t>(wire::StatusCode::NoSuchClientId)};
    Bytes id = wire::EncodeIdPayload(packet.dst);
    return SendNotify(conn, wire::NotifyType::Error, {{1, status}, {2, id}});
  }
  conn.client->lastMessage = Connection::Clock::now();
  // The flags say whether the payload is under a private key (then it is relayed outside the session cipher).
  std::uint8_t flags = packet.flags & wire::PacketFlag::PrivateMessageKey;
  wire::OutgoingPacket out{wire::PacketType::PrivateMessage, flags, packet.src, packet.dst, packet.data};
  if (auto queued = targetConn->Queue(out); !queued) log_.Info(targetConn->Peer(), "cannot relay: " + queued.ErrorText());
}

}  // namespace silc::server
