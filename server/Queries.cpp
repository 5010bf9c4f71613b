// SPDX-License-Identifier: Apache-2.0
#include <algorithm>

#include "silc/wire/NamePrep.h"
#include "silc/wire/SignedPayload.h"
#include "server/Server.h"

namespace silc::server {

namespace {
Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// "nick@server" asks for nick; the server part names this server or no one.
std::string_view NicknamePart(std::string_view query) { return query.substr(0, query.find('@')); }

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }
}  // namespace

void Server::ReplyList(Connection& conn, const wire::CommandPayload& cmd, std::vector<ReplyItem> items) {
  std::stable_partition(items.begin(), items.end(), [](const ReplyItem& i) { return i.error == wire::StatusCode::Ok; });
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto error = static_cast<std::uint8_t>(items[i].error);
    wire::CommandStatus status{error, 0};
    if (items.size() > 1) {
      auto position = i == 0 ? wire::StatusCode::ListStart
                      : i + 1 == items.size() ? wire::StatusCode::ListEnd
                                              : wire::StatusCode::ListItem;
      status = {static_cast<std::uint8_t>(position), error};
    }
    std::vector<wire::Argument> arguments;
    for (const auto& [type, data] : items[i].arguments) arguments.push_back({type, data});
    Reply(conn, cmd.command, cmd.ident, status, arguments);
  }
}

Server::ReplyItem Server::WhoisItem(const Client& client) const {
  ReplyItem item;
  item.arguments = {{2, wire::EncodeIdPayload(ClientIdOf(client))},
                    {3, Text(NickAtServer(client))},
                    {4, Text(client.username)},
                    {5, Text(client.realname.empty() ? client.username : client.realname)}};
  Bytes channels, modes;
  for (const Channel* channel : client.channels) {
    ByteWriter(channels).Len16(channel->name).Len16(channel->id).U32(channel->mode);
    const Member* member = FindMember(*channel, client);
    ByteWriter(modes).U32(member->mode);
  }
  item.arguments.emplace_back(6, std::move(channels));
  item.arguments.emplace_back(7, U32Bytes(0));
  auto idle = Connection::Clock::now() - client.lastMessage;
  const auto idleSeconds = std::chrono::duration_cast<std::chrono::seconds>(idle).count();
  item.arguments.emplace_back(8, U32Bytes(static_cast<std::uint32_t>(idleSeconds)));
  item.arguments.emplace_back(9, client.fingerprint);
  item.arguments.emplace_back(10, std::move(modes));
  return item;
}

void Server::CommandWhois(Connection& conn, const wire::CommandPayload& cmd) {
  std::vector<ReplyItem> items;
  for (const wire::Argument& arg : cmd.arguments.All()) {
    if (arg.type < 4) continue;
    auto id = wire::DecodeIdPayload(arg.data);
    const Client* client = id && id->Type() == wire::IdType::Client ? registry_.FindClient(id->Raw()) : nullptr;
    if (client) {
      items.push_back(WhoisItem(*client));
    } else {
      items.push_back({id ? wire::StatusCode::NoSuchClientId : wire::StatusCode::BadClientId,
                       {{2, Bytes(arg.data.begin(), arg.data.end())}}});
    }
  }
  if (items.empty()) {
    auto nickname = cmd.arguments.Get(1);
    if (!nickname) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NotEnoughParams);
    std::string_view query = AsText(*nickname);
    if (HasWildcard(query)) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::Wildcards);
    for (const Client* client : registry_.FindByNickname(NicknamePart(query))) items.push_back(WhoisItem(*client));
    if (items.empty()) items.push_back({wire::StatusCode::NoSuchNick, {{2, Text(query)}}});
  }
  ReplyList(conn, cmd, std::move(items));
}

Server::ReplyItem Server::IdentifyItem(const wire::Id& id) const {
  Bytes payload = wire::EncodeIdPayload(id);
  switch (id.Type()) {
    case wire::IdType::Client:
      if (const Client* client = registry_.FindClient(id.Raw()))
        return {wire::StatusCode::Ok, {{2, payload}, {3, Text(NickAtServer(*client))}, {4, Text(client->username)}}};
      return {wire::StatusCode::NoSuchClientId, {{2, payload}}};
    case wire::IdType::Channel:
      if (const Channel* channel = registry_.FindChannel(id.Raw()))
        return {wire::StatusCode::Ok, {{2, payload}, {3, Text(channel->name)}}};
      return {wire::StatusCode::NoSuchChannelId, {{2, payload}}};
    default:
      if (id == ServerId()) return {wire::StatusCode::Ok, {{2, payload}, {3, Text(serverName_)}}};
      return {wire::StatusCode::NoSuchServerId, {{2, payload}}};
  }
}

void Server::CommandIdentify(Connection& conn, const wire::CommandPayload& cmd) {
  std::vector<ReplyItem> items;
  for (const wire::Argument& arg : cmd.arguments.All()) {
    if (arg.type < 5) continue;
    auto id = wire::DecodeIdPayload(arg.data);
    if (id) items.push_back(IdentifyItem(*id));
    else items.push_back({wire::StatusCode::BadClientId, {{2, Bytes(arg.data.begin(), arg.data.end())}}});
  }
  if (items.empty()) {
    if (auto nickname = cmd.arguments.Get(1)) {
      std::string_view query = AsText(*nickname);
      if (HasWildcard(query)) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::Wildcards);
      for (const Client* client : registry_.FindByNickname(NicknamePart(query)))
        items.push_back(IdentifyItem(ClientIdOf(*client)));
      if (items.empty()) items.push_back({wire::StatusCode::NoSuchNick, {{2, Text(query)}}});
    } else if (auto server = cmd.arguments.Get(2)) {
      if (wire::PrepareIdentifier(AsText(*server)) == wire::PrepareIdentifier(serverName_)) items.push_back(IdentifyItem(ServerId()));
      else items.push_back({wire::StatusCode::NoSuchServer, {{2, Text(AsText(*server))}}});
    } else if (auto name = cmd.arguments.Get(3)) {
      auto prepared = wire::PrepareChannelName(AsText(*name));
      const Channel* channel = prepared ? registry_.FindChannelByName(*prepared) : nullptr;
      if (channel) items.push_back(IdentifyItem(ChannelIdOf(*channel)));
      else items.push_back({wire::StatusCode::NoSuchChannel, {{2, Text(AsText(*name))}}});
    } else {
      return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NotEnoughParams);
    }
  }
  ReplyList(conn, cmd, std::move(items));
}

void Server::CommandUsers(Connection& conn, const wire::CommandPayload& cmd) {
  const Channel* channel = nullptr;
  if (auto idArg = cmd.arguments.Get(1)) {
    auto id = wire::DecodeIdPayload(*idArg);
    if (!id || id->Type() != wire::IdType::Channel)
      return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::BadChannelId, {{2, *idArg}});
    channel = registry_.FindChannel(id->Raw());
    if (!channel) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NoSuchChannelId, {{2, *idArg}});
  } else if (auto name = cmd.arguments.Get(2)) {
    auto prepared = wire::PrepareChannelName(AsText(*name));
    channel = prepared ? registry_.FindChannelByName(*prepared) : nullptr;
    if (!channel) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NoSuchChannel, {{2, *name}});
  } else {
    return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NoChannelId);
  }
  Bytes modes;
  Bytes ids = JoinReplyMembers(*channel, modes);
  Bytes channelId = wire::EncodeIdPayload(ChannelIdOf(*channel));
  Bytes count = U32Bytes(static_cast<std::uint32_t>(channel->members.size()));
  Reply(conn, cmd.command, cmd.ident, {}, {{2, channelId}, {3, count}, {4, ids}, {5, modes}});
}

// GETKEY (1) the ID of a client or of this server: the reply carries (2) that ID and (3) the public key the
// client presented in its key exchange, or this server's own key.
void Server::CommandGetkey(Connection& conn, const wire::CommandPayload& cmd) {
  auto arg = cmd.arguments.Get(1);
  if (!arg) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NotEnoughParams);
  if (cmd.arguments.Count() > 1) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::TooManyParams);
  auto id = wire::DecodeIdPayload(*arg);
  if (!id) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::BadClientId, {{2, *arg}});
  const Bytes* key = nullptr;
  if (id->Type() == wire::IdType::Client) {
    const Client* client = registry_.FindClient(id->Raw());
    if (!client) return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NoSuchClientId, {{2, *arg}});
    key = &client->publicKey;
  } else if (*id == ServerId()) {
    key = &key_.Public().Blob();
  } else {
    return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NoSuchServerId, {{2, *arg}});
  }
  if (key->empty()) return Reply(conn, cmd.command, cmd.ident, {}, {{2, *arg}});
  const Bytes payload = wire::EncodePublicKeyPayload(wire::kSilcPublicKey, *key);
  Reply(conn, cmd.command, cmd.ident, {}, {{2, *arg}, {3, payload}});
}

}  // namespace silc::server
