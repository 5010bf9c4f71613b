// SPDX-License-Identifier: Apache-2.0
#include "server/Registry.h"

#include "silc/wire/NamePrep.h"
#include "silc/core/Random.h"

namespace silc::server {

Result<Bytes> Registry::FreeClientId(std::string_view preparedNickname) const {
  std::uint8_t first = 0;
  RandomFill(std::span(&first, 1));
  Bytes id = ids_.ClientId(preparedNickname, first);
  if (!clients_.contains(id)) return id;
  // On a collision the counter byte starts over at 0 and counts up.
  for (unsigned counter = 0; counter < 256; ++counter) {
    id = ids_.ClientId(preparedNickname, static_cast<std::uint8_t>(counter));
    if (!clients_.contains(id)) return id;
  }
  return Error{"every client ID for this nickname is in use"};
}

Result<Client*> Registry::AddClient(ConnectionId connection, std::string nickname, std::string username,
                                    std::string realname) {
  auto prepared = wire::PrepareIdentifier(nickname);
  if (!prepared) return Error{"the nickname is not a valid identifier"};
  auto id = FreeClientId(*prepared);
  if (!id) return id.TakeError();
  auto client = std::make_unique<Client>();
  client->connection = connection;
  client->id = *id;
  client->nickname = std::move(nickname);
  client->preparedNickname = std::move(*prepared);
  client->username = std::move(username);
  client->realname = std::move(realname);
  Client* raw = client.get();
  clients_.emplace(raw->id, std::move(client));
  return raw;
}

Status Registry::ChangeNickname(Client& client, std::string nickname) {
  auto prepared = wire::PrepareIdentifier(nickname);
  if (!prepared) return Error{"the nickname is not a valid identifier"};
  auto id = FreeClientId(*prepared);
  if (!id) return id.TakeError();
  auto node = clients_.extract(client.id);
  client.id = *id;
  client.nickname = std::move(nickname);
  client.preparedNickname = std::move(*prepared);
  node.key() = client.id;
  clients_.insert(std::move(node));
  return Done{};
}

void Registry::RemoveClient(Client& client) {
  while (!client.channels.empty()) Leave(client, *client.channels.back());
  clients_.erase(client.id);
}

Client* Registry::FindClient(ByteView id) const {
  auto it = clients_.find(id);
  return it == clients_.end() ? nullptr : it->second.get();
}

std::vector<Client*> Registry::FindByNickname(std::string_view nickname) const {
  std::vector<Client*> found;
  auto prepared = wire::PrepareIdentifier(nickname);
  if (!prepared) return found;
  for (const auto& [id, client] : clients_)
    if (client->preparedNickname == *prepared) found.push_back(client.get());
  return found;
}

Channel* Registry::FindChannel(ByteView id) const {
  auto it = channels_.find(id);
  return it == channels_.end() ? nullptr : it->second.get();
}

Channel* Registry::FindChannelByName(std::string_view preparedName) const {
  auto it = channelNames_.find(preparedName);
  return it == channelNames_.end() ? nullptr : it->second;
}

void Registry::NewChannelKey(Channel& channel) { channel.key = RandomBytes(32); }

Registry::Joined Registry::Join(Client& client, std::string_view name, std::string_view preparedName) {
  Channel* channel = FindChannelByName(preparedName);
  bool created = channel == nullptr;
  if (created) {
    auto fresh = std::make_unique<Channel>();
    do {
      std::uint16_t random = 0;
      RandomFill(std::span(reinterpret_cast<std::uint8_t*>(&random), sizeof random));
      fresh->id = ids_.ChannelId(random);
    } while (channels_.contains(fresh->id));
    fresh->name = std::string(name);
    fresh->preparedName = std::string(preparedName);
    channel = fresh.get();
    channelNames_.emplace(channel->preparedName, channel);
    channels_.emplace(channel->id, std::move(fresh));
  }
  channel->members.push_back(Member{&client, created ? kFounderAndOperator : 0});
  client.channels.push_back(channel);
  NewChannelKey(*channel);
  return {channel, created};
}

bool Registry::Leave(Client& client, Channel& channel) {
  std::erase_if(channel.members, [&](const Member& m) { return m.client == &client; });
  std::erase(client.channels, &channel);
  if (!channel.members.empty()) {
    NewChannelKey(channel);
    return true;
  }
  channelNames_.erase(channel.preparedName);
  channels_.erase(channel.id);
  return false;
}

}  // namespace silc::server
