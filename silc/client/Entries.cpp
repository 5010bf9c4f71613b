// SPDX-License-Identifier: Apache-2.0
#include "silc/client/Entries.h"

#include <algorithm>

namespace silc::client {

namespace {

template <class Map>
auto* FindIn(Map& map, ByteView id) {
  auto it = map.find(id);
  return it == map.end() ? nullptr : it->second.get();
}

}  // namespace

ClientEntry* Entries::FindClient(ByteView id) { return FindIn(clients_, id); }
const ClientEntry* Entries::FindClient(ByteView id) const { return FindIn(clients_, id); }

ClientEntry* Entries::AddClient(ByteView id) {
  if (ClientEntry* known = FindClient(id)) return known;
  if (clients_.size() >= kMaxClients) return nullptr;
  auto entry = std::make_unique<ClientEntry>();
  entry->id = Key(id);
  ClientEntry* raw = entry.get();
  clients_.emplace(Key(id), std::move(entry));
  return raw;
}

ChannelEntry* Entries::FindChannel(ByteView id) { return FindIn(channels_, id); }

ChannelEntry& Entries::AddChannel(ByteView id) {
  if (ChannelEntry* known = FindChannel(id)) return *known;
  auto entry = std::make_unique<ChannelEntry>();
  entry->id = Key(id);
  ChannelEntry& ref = *entry;
  channels_.emplace(Key(id), std::move(entry));
  return ref;
}

void Entries::AddMember(ChannelEntry& channel, ClientEntry* client, std::uint32_t mode) {
  for (ChannelMember& m : channel.members)
    if (m.client == client) {
      m.mode = mode;
      return;
    }
  channel.members.push_back({client, mode});
}

void Entries::RemoveMember(ChannelEntry& channel, const ClientEntry* client) {
  std::erase_if(channel.members, [client](const ChannelMember& m) { return m.client == client; });
}

bool Entries::IsMember(const ChannelEntry& channel, const ClientEntry* client) {
  return std::any_of(channel.members.begin(), channel.members.end(),
                     [client](const ChannelMember& m) { return m.client == client; });
}

void Entries::RemoveFromAllChannels(const ClientEntry* client) {
  for (auto& [id, channel] : channels_) RemoveMember(*channel, client);
}

void Entries::ReplaceMember(const ClientEntry* from, ClientEntry* to) {
  for (auto& [id, channel] : channels_)
    for (ChannelMember& m : channel->members)
      if (m.client == from) m.client = to;
}

}  // namespace silc::client
