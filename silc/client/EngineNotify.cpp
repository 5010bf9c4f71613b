// SPDX-License-Identifier: Apache-2.0
// Notifications from the server: notices, the message of the day, and member-list changes.
#include "silc/client/EngineState.h"

namespace silc::client {

namespace {

using wire::NotifyType;

constexpr std::size_t kMaxSignoffMessage = 128;

}  // namespace

std::optional<Bytes> ClientIdArg(const wire::ArgumentList& args, std::uint8_t type) {
  auto id = IdArg(args, type, wire::IdType::Client);
  if (!id) return std::nullopt;
  return Bytes(id->Raw().begin(), id->Raw().end());
}

void EngineState::OnNotify(const wire::Packet& packet) {
  auto notify = wire::DecodeNotify(packet.data);
  if (!notify) return Say(MessageType::Warning, "malformed notification dropped: " + notify.ErrorText());
  if (notify->arguments.Count() == 0) return;
  switch (notify->type) {
    case NotifyType::None:
    case NotifyType::Motd: {
      auto text = notify->arguments.Get(1);
      if (!text) return;
      Notification n;
      n.type = static_cast<std::uint16_t>(notify->type);
      n.text = AsText(*text);
      return events_.Notify(n);
    }
    case NotifyType::Join: return OnJoinNotify(*notify);
    case NotifyType::Leave:
    case NotifyType::Signoff:
    case NotifyType::Kicked:
    case NotifyType::Killed: return OnMemberGone(*notify, packet.dst);
    case NotifyType::NickChange: return OnNickChange(*notify);
    case NotifyType::CmodeChange: return OnChannelModeChange(*notify, packet.dst);
    default: return;  // parsed, and of no use to this client
  }
}

// JOIN: (1) the client, (2) the channel. The notification waits until the client has a nickname.
void EngineState::OnJoinNotify(const wire::NotifyPayload& notify) {
  auto clientId = ClientIdArg(notify.arguments, 1);
  auto channelArg = notify.arguments.Get(2);
  auto channelId = channelArg ? wire::DecodeIdPayload(*channelArg) : Result<wire::Id>(Error{""});
  if (!clientId || !channelId || channelId->Type() != wire::IdType::Channel) return;
  ChannelEntry* channel = entries_.FindChannel(channelId->Raw());
  ClientEntry* client = entries_.AddClient(*clientId);
  if (channel == nullptr || !channel->joined || client == nullptr) return;
  // A member we know already (ourselves: the server tells the joiner of its own join too) keeps its mode.
  if (!Entries::IsMember(*channel, client)) Entries::AddMember(*channel, client, 0);
  WhenKnown({*clientId}, [this, id = *clientId, channelRaw = channel->id] {
    Notification n;
    n.type = static_cast<std::uint16_t>(NotifyType::Join);
    n.client = entries_.FindClient(id);
    n.channel = entries_.FindChannel(channelRaw);
    if (n.client != nullptr && !n.client->nickname.empty()) events_.Notify(n);
  });
}

// LEAVE (1) client; SIGNOFF (1) client, (2) message; KICKED and KILLED (1) client, (2) comment, (3) by whom.
// The channel is the packet's destination; clients nobody knows are ignored.
void EngineState::OnMemberGone(const wire::NotifyPayload& notify, const wire::Id& dst) {
  auto clientId = ClientIdArg(notify.arguments, 1);
  ClientEntry* client = clientId ? entries_.FindClient(*clientId) : nullptr;
  if (client == nullptr) return;
  ChannelEntry* channel = dst.Type() == wire::IdType::Channel ? entries_.FindChannel(dst.Raw()) : nullptr;
  Notification n;
  n.type = static_cast<std::uint16_t>(notify.type);
  n.client = client;
  n.channel = channel;
  if (auto text = notify.arguments.Get(2)) n.text = AsText(*text).substr(0, kMaxSignoffMessage);
  if (notify.type == NotifyType::Kicked) {
    auto kicker = ClientIdArg(notify.arguments, 3);
    n.kicker = kicker ? entries_.FindClient(*kicker) : nullptr;
  }
  const bool leftTheNetwork = notify.type == NotifyType::Signoff || notify.type == NotifyType::Killed;
  if (channel != nullptr) Entries::RemoveMember(*channel, client);
  else if (leftTheNetwork) entries_.RemoveFromAllChannels(client);
  if (leftTheNetwork) ForgetKey(client->id);
  if (client == self_ && channel != nullptr) channel->joined = false;
  events_.Notify(n);
}

// NICK_CHANGE: (1) old ID, (2) new ID, (3) nickname. The client keeps its channels under its new ID, or its
// messages would be dropped as coming from someone not on the channel.
void EngineState::OnNickChange(const wire::NotifyPayload& notify) {
  auto oldId = ClientIdArg(notify.arguments, 1);
  auto newId = ClientIdArg(notify.arguments, 2);
  auto nickname = notify.arguments.Get(3);
  ClientEntry* old = oldId ? entries_.FindClient(*oldId) : nullptr;
  if (old == nullptr || !newId || !nickname || old == self_) return;
  ClientEntry* renamed = entries_.AddClient(*newId);
  if (renamed == nullptr || renamed == old) return;
  ForgetKey(old->id);
  renamed->nickname = std::string(NicknameOf(AsText(*nickname)));
  renamed->username = old->username;
  renamed->realname = old->realname;
  entries_.ReplaceMember(old, renamed);
  Notification n;
  n.type = static_cast<std::uint16_t>(NotifyType::NickChange);
  n.client = renamed;
  n.text = old->nickname;
  events_.Notify(n);
}

}  // namespace silc::client
