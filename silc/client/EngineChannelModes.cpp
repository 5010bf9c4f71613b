// SPDX-License-Identifier: Apache-2.0
// Channel modes and channel private keys: CMODE and its reply, CMODE_CHANGE notifications, and the keys the
// members make from a shared secret.
#include <openssl/crypto.h>

#include "silc/client/EngineState.h"
#include "silc/ske/KeyDerivation.h"

namespace silc::client {

namespace {

// A channel private key is always aes-256-cbc with hmac-sha1-96, as the deployed clients make it.
constexpr std::string_view kPrivateKeyCipher = "aes-256-cbc";

}  // namespace

std::uint32_t EngineState::AddChannelPrivateKey(ChannelEntry* channel, ByteView key) {
  if (channel == nullptr || !channel->joined) return 0;
  auto made = wire::ChannelKey::Create(kPrivateKeyCipher, key, ChannelKeyRing::kChannelHmac);
  if (!made) {
    Say(MessageType::Error, "cannot make the channel private key: " + made.ErrorText());
    return 0;
  }
  std::uint32_t handle = privateKeys_[channel->id].Add(std::move(*made));
  if (handle == 0) Say(MessageType::Error, "channel " + channel->name + " has too many private keys");
  return handle;
}

bool EngineState::RemoveChannelPrivateKey(ChannelEntry* channel, std::uint32_t handle) {
  auto keys = channel != nullptr ? privateKeys_.find(channel->id) : privateKeys_.end();
  return keys != privateKeys_.end() && keys->second.Remove(handle);
}

bool EngineState::SetCurrentChannelPrivateKey(ChannelEntry* channel, std::uint32_t handle) {
  auto keys = channel != nullptr ? privateKeys_.find(channel->id) : privateKeys_.end();
  return keys != privateKeys_.end() && keys->second.MakeCurrent(handle);
}

bool EngineState::SetChannelPrivateOnly(ChannelEntry* channel, bool on) {
  if (channel == nullptr || !channel->joined) return false;
  privateKeys_[channel->id].privateOnly = on;
  return true;
}

// CMODE: (1) channel ID, (2) the whole new mode mask.
std::uint16_t EngineState::SetChannelMode(ChannelEntry* channel, std::uint32_t mode) {
  if (channel == nullptr || !channel->joined) return 0;
  auto id = wire::Id::Make(wire::IdType::Channel, channel->id);
  if (!id) return 0;
  Bytes idPayload = wire::EncodeIdPayload(*id);
  Bytes mask;
  ByteWriter(mask).U32(mode);
  const CommandArgument args[] = {{1, idPayload}, {2, mask}};
  return SendApplicationCommand(static_cast<std::uint8_t>(wire::CommandId::Cmode), 0, args);
}

// CMODE reply: (2) channel ID, (3) the channel's mode mask now.
void EngineState::OnChannelModeReply(const wire::CommandPayload& reply, CommandReply& out) {
  auto id = IdArg(reply.arguments, 2, wire::IdType::Channel);
  ChannelEntry* channel = id ? entries_.FindChannel(id->Raw()) : nullptr;
  auto mode = U32Arg(reply.arguments, 3);
  if (channel == nullptr || !mode) return;
  channel->mode = *mode;
  out.channel = channel;
  out.channelName = channel->name;
}

// CMODE_CHANGE: (1) who changed it (a client or server ID payload), (2) the new mode mask; the channel is the
// packet's destination. The mode counts at once; the notification waits for the changer's nickname.
void EngineState::OnChannelModeChange(const wire::NotifyPayload& notify, const wire::Id& dst) {
  ChannelEntry* channel = dst.Type() == wire::IdType::Channel ? entries_.FindChannel(dst.Raw()) : nullptr;
  auto mode = U32Arg(notify.arguments, 2);
  auto byArg = notify.arguments.Get(1);
  auto by = byArg ? wire::DecodeIdPayload(*byArg) : Result<wire::Id>(Error{""});
  if (channel == nullptr || !channel->joined || !mode || !by) return;
  channel->mode = *mode;
  std::vector<Bytes> changer;
  if (by->Type() == wire::IdType::Client) changer.emplace_back(by->Raw().begin(), by->Raw().end());
  WhenKnown(changer, [this, changer, channelRaw = channel->id] {
    Notification n;
    n.type = static_cast<std::uint16_t>(wire::NotifyType::CmodeChange);
    n.channel = entries_.FindChannel(channelRaw);
    n.client = changer.empty() ? nullptr : entries_.FindClient(changer.front());
    if (n.channel != nullptr) events_.Notify(n);
  });
}

}  // namespace silc::client
