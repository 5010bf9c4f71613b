// SPDX-License-Identifier: Apache-2.0
// Joined channels: the JOIN reply, channel keys, and channel messages in both directions.
#include <algorithm>

#include "silc/client/EngineState.h"
#include "silc/client/MessageSigning.h"
#include "silc/wire/ChannelKey.h"
#include "silc/wire/Names.h"
#include "silc/wire/PrivateMessage.h"

namespace silc::client {

namespace {

constexpr std::uint8_t Code(wire::StatusCode code) { return static_cast<std::uint8_t>(code); }

}  // namespace

std::optional<std::uint32_t> U32Arg(const wire::ArgumentList& args, std::uint8_t type) {
  auto arg = args.Get(type);
  std::uint32_t v = 0;
  if (!arg) return std::nullopt;
  ByteReader in(*arg);
  if (!in.U32(v) || !in.AtEnd()) return std::nullopt;
  return v;
}

std::optional<wire::Id> IdArg(const wire::ArgumentList& args, std::uint8_t type, wire::IdType idType) {
  auto arg = args.Get(type);
  if (!arg) return std::nullopt;
  auto id = wire::DecodeIdPayload(*arg);
  if (!id || id->Type() != idType) return std::nullopt;
  return *id;
}

// Under the current private key when the channel has one and is in private-key mode; otherwise under the
// server's channel key, unless the channel is private-only.
std::optional<EngineState::Sending> EngineState::SendingOn(const ChannelEntry* channel) {
  if (phase_ != Phase::Connected || channel == nullptr || !channel->joined || !localClientId_) return std::nullopt;
  auto channelId = wire::ChannelId::FromRaw(channel->id);
  if (!channelId) return std::nullopt;
  auto priv = privateKeys_.find(channel->id);
  if (priv != privateKeys_.end()) {
    wire::ChannelKey* current = priv->second.Current();
    if (current != nullptr && (channel->mode & kChannelModePrivateKey) != 0) return Sending{*current, *channelId};
    if (priv->second.privateOnly) return std::nullopt;
  }
  auto ring = channelKeys_.find(channel->id);
  if (ring == channelKeys_.end() || !ring->second.HasKey()) return std::nullopt;
  return Sending{ring->second.Current(), *channelId};
}

bool EngineState::HasAudience(const ChannelEntry& channel) const {
  auto held = heldJoins_.find(channel.id);
  return (held != heldJoins_.end() && held->second > 0) ||
         std::any_of(channel.members.begin(), channel.members.end(),
                     [this](const ChannelMember& member) { return member.client != self_; });
}

bool EngineState::SignerFor(std::uint16_t flags, std::string_view what, std::optional<wire::MessageSigner>& signer) {
  if ((flags & wire::MessageFlag::Signed) == 0) return true;
  if (settings_.keyPair == nullptr) {
    Say(MessageType::Error, "cannot sign the " + std::string(what) + ": no key pair");
    return false;
  }
  signer = MessageSignerFor(*settings_.keyPair);
  return true;
}

// A message on a channel where nobody else is reaches no one, and it is not written at all: silcd 1.1 loses the
// session of a member that sends alone on its channel while another client arrives (its next packets fail the
// MAC check there), real 1.1 clients as much as ours. Once anyone else is on the channel, messages go out again.
bool EngineState::SendChannelMessage(ChannelEntry* channel, std::uint16_t flags, ByteView message,
                                     std::variant<Bytes, std::shared_ptr<const Bytes>> source) {
  auto sending = SendingOn(channel);
  if (!sending) return false;
  if (!HasAudience(*channel)) return true;
  std::optional<wire::MessageSigner> signer;
  if (!SignerFor(flags, "channel message", signer)) return false;
  auto payload =
      sending->key.Encrypt(flags, message, *localClientId_, sending->channel, signer ? &*signer : nullptr);
  if (!payload) {
    Say(MessageType::Error, "cannot send the channel message: " + payload.ErrorText());
    return false;
  }
  SendTo(wire::PacketType::ChannelMessage, sending->channel.AsId(), *payload);
  outgoing_.push_back({channel, flags, std::move(source), out_.Taken() + out_.Size()});
  return true;
}

bool EngineState::SendChannelMessage(ChannelEntry* channel, std::uint16_t flags, ByteView message) {
  return SendChannelMessage(channel, flags, message, Bytes(message.begin(), message.end()));
}

std::size_t EngineState::MaxChannelMessage(const ChannelEntry* channel) {
  auto sending = SendingOn(channel);
  return sending ? sending->key.MaxData(*localClientId_, sending->channel) : 0;
}

// A channel message is read on arrival, under the channel's keys of that moment, also when it must wait behind
// held work: by its turn the channel may have changed its key more often than old keys are kept. One that none of
// the keys opens yet waits as it came and is tried again at its turn, when a private key the application adds
// once told of the join may be there. Whether it is delivered is decided at its turn, by the channel's mode and
// members of then.
void EngineState::OnChannelMessage(const wire::Packet& packet) {
  auto sender = wire::ClientId::From(packet.src);
  auto channelId = wire::ChannelId::From(packet.dst);
  if (!sender || !channelId) return;
  ChannelEntry* channel = entries_.FindChannel(channelId->Raw());
  if (channel == nullptr || !channel->joined) return;
  const bool behind = BehindHeldWork();
  auto received = DecryptChannelMessage(*channel, packet.data, *sender, *channelId);
  if (!received && behind) return HoldPacket(packet);
  if (!received) return Say(MessageType::Warning, "channel message dropped: " + received.ErrorText());
  // The common case, a message from a member we know that waits for no key and nothing else, is delivered
  // without a copy of the sender's ID.
  const bool fetchingKey = received->message.signature && FetchKey(Bytes(sender->Raw().begin(), sender->Raw().end()));
  if (!behind && !fetchingKey && Known(sender->Raw()))
    return DeliverChannelMessage(channelId->Raw(), sender->Raw(), *received);
  Bytes senderRaw(sender->Raw().begin(), sender->Raw().end());
  std::vector<Bytes> waitingFor, keysFor;
  if (!Known(senderRaw)) waitingFor.push_back(senderRaw);
  if (fetchingKey) keysFor.push_back(senderRaw);
  AskLater(waitingFor);
  Hold({std::move(waitingFor),
        [this, channelRaw = channel->id, senderRaw, received = std::move(*received)] {
          DeliverChannelMessage(channelRaw, senderRaw, received);
        },
        std::move(keysFor), packet.data.size()});
}

bool EngineState::TakesOnlyPrivateKeys(const ChannelEntry& channel) const {
  if ((channel.mode & kChannelModePrivateKey) != 0) return true;
  auto priv = privateKeys_.find(channel.id);
  return priv != privateKeys_.end() && priv->second.privateOnly;
}

// The keys the channel takes now are tried first: in private-key mode, or on a private-only channel, the private
// keys; otherwise the server's channel key (the current one, then the previous ones). Then the others, because a
// mode change still waiting behind held work may make them the ones the channel takes at the message's turn.
Result<ReceivedChannelMessage> EngineState::DecryptChannelMessage(const ChannelEntry& channel, ByteView payload,
                                                                 const wire::ClientId& sender,
                                                                 const wire::ChannelId& channelId) {
  auto underPrivateKey = [&]() -> Result<wire::ChannelMessage> {
    auto priv = privateKeys_.find(channel.id);
    if (priv == privateKeys_.end() || priv->second.Empty())
      return Error{"the channel uses private keys and we hold none"};
    return priv->second.Decrypt(payload, sender, channelId);
  };
  auto underChannelKey = [&]() -> Result<wire::ChannelMessage> {
    auto ring = channelKeys_.find(channel.id);
    if (ring == channelKeys_.end()) return Error{"no key for the channel"};
    return ring->second.Decrypt(payload, sender, channelId);
  };
  const bool privateFirst = TakesOnlyPrivateKeys(channel);
  auto first = privateFirst ? underPrivateKey() : underChannelKey();
  if (first) return ReceivedChannelMessage{std::move(*first), privateFirst};
  if (auto second = privateFirst ? underChannelKey() : underPrivateKey())
    return ReceivedChannelMessage{std::move(*second), !privateFirst};
  return first.TakeError();
}

void EngineState::DeliverChannelMessage(ByteView channelId, ByteView senderId, const ReceivedChannelMessage& received) {
  ChannelEntry* channel = entries_.FindChannel(channelId);
  ClientEntry* sender = entries_.FindClient(senderId);
  // A sender not on the channel is dropped, and so is a message for people from a sender nobody could name, as
  // real clients do. A data message needs no name: it is delivered, also when its sender left before the server
  // was asked who it was.
  if (channel == nullptr || sender == nullptr || !Entries::IsMember(*channel, sender)) return;
  const wire::ChannelMessage& message = received.message;
  if (sender->nickname.empty() && (message.flags & wire::MessageFlag::Data) == 0) return;
  if (!received.underPrivateKey && TakesOnlyPrivateKeys(*channel))
    return Say(MessageType::Warning, "channel message dropped: the channel takes only messages under its private "
                                     "keys, and this one came under the server's channel key");
  const wire::MessageSignature* signature = message.signature ? &*message.signature : nullptr;
  events_.ChannelMessage(sender, channel, message.flags, message.data, CheckSignature(senderId, signature));
}

// A private message under the session keys only (no private message key); one under a private key is dropped:
// we hold none.
void EngineState::OnPrivateMessage(const wire::Packet& packet) {
  auto sender = wire::ClientId::From(packet.src);
  if (!sender || (packet.flags & wire::PacketFlag::PrivateMessageKey) != 0) return;
  auto message = wire::DecodePrivateMessage(packet.data);
  if (!message) return Say(MessageType::Warning, "private message dropped: " + message.ErrorText());
  Bytes from(sender->Raw().begin(), sender->Raw().end());
  std::vector<Bytes> keysFor;
  if (message->signature && FetchKey(from)) keysFor.push_back(from);
  WhenKnown(
      {from},
      [this, from, message = std::move(*message)] {
        ClientEntry* entry = entries_.FindClient(from);
        if (entry == nullptr || entry->nickname.empty()) return;
        events_.PrivateMessage(entry, message.flags, message.data,
                               CheckSignature(from, message.signature ? &*message.signature : nullptr));
      },
      std::move(keysFor));
}

// To the client's ID, under the session keys: the server opens it and passes it on under the recipient's.
bool EngineState::SendPrivateMessage(ByteView recipient, std::uint16_t flags, ByteView message) {
  auto to = wire::ClientId::FromRaw(recipient);
  if (phase_ != Phase::Connected || !to || !localClientId_) return false;
  std::optional<wire::MessageSigner> signer;
  if (!SignerFor(flags, "private message", signer)) return false;
  auto payload = wire::EncodePrivateMessage(flags, message, signer ? &*signer : nullptr);
  if (payload && payload->size() > wire::MaxPacketData(localClientId_->AsId(), to->AsId()))
    payload = Error{"a private message of " + std::to_string(message.size()) + " bytes does not fit one packet"};
  if (!payload) {
    Say(MessageType::Error, "cannot send the private message: " + payload.ErrorText());
    return false;
  }
  SendTo(wire::PacketType::PrivateMessage, to->AsId(), *payload);
  return true;
}

void EngineState::OnChannelKey(const wire::Packet& packet) {
  auto payload = wire::DecodeChannelKey(packet.data);
  if (!payload) return Say(MessageType::Warning, "malformed channel key dropped: " + payload.ErrorText());
  ChannelEntry* channel = entries_.FindChannel(payload->channel.Raw());
  if (channel == nullptr || !channel->joined) return;  // a key for a channel we are not on
  InstallChannelKey(*channel, packet.data);
}

void EngineState::InstallChannelKey(ChannelEntry& channel, ByteView keyPayload) {
  auto payload = wire::DecodeChannelKey(keyPayload);
  if (!payload) return Say(MessageType::Warning, "malformed channel key dropped: " + payload.ErrorText());
  Status installed = channelKeys_[channel.id].Install(payload->cipher, payload->key, now_);
  if (!installed) return Say(MessageType::Warning, "channel key refused: " + installed.ErrorText());
  channel.cipher = std::string(payload->cipher);
  channel.hmac = std::string(ChannelKeyRing::kChannelHmac);
}

// JOIN reply: 2 channel name, 3 channel ID, 5 mode, 7 channel key, 11 HMAC, 12 user count, 13 member IDs,
// 14 member modes. The reply reaches the application once every member has a nickname.
void EngineState::OnJoinReply(const wire::CommandPayload& reply, ByteView raw, CommandReply& out) {
  const wire::ArgumentList& args = reply.arguments;
  auto name = args.Get(2);
  auto channelId = IdArg(args, 3, wire::IdType::Channel);
  auto count = U32Arg(args, 12);
  auto modes = args.Get(14);
  auto ids = args.Get(13) && count && *count <= Entries::kMaxClients
                 ? wire::DecodeIdPayloadList(*args.Get(13), *count)
                 : Result<std::vector<wire::Id>>(Error{"no member list"});
  bool complete = args.Count() >= 9 && name && count && ids && modes && modes->size() == 4 * *count;
  if (!complete || !channelId) {
    Say(MessageType::Warning, "malformed JOIN reply");
    out.status = Code(channelId ? wire::StatusCode::NotEnoughParams : wire::StatusCode::BadChannelId);
    return events_.CommandReplied(false, out);
  }
  ChannelEntry& channel = entries_.AddChannel(channelId->Raw());
  channel.name = std::string(AsText(*name));
  channel.mode = U32Arg(args, 5).value_or(0);
  channel.members.clear();
  ByteReader modeReader(*modes);
  std::vector<Bytes> unknown;
  for (const wire::Id& id : *ids) {
    std::uint32_t mode = 0;
    modeReader.U32(mode);
    ClientEntry* member = id.Type() == wire::IdType::Client ? entries_.AddClient(id.Raw()) : nullptr;
    if (member == nullptr) continue;
    Entries::AddMember(channel, member, mode);
    if (!Known(id.Raw())) unknown.emplace_back(id.Raw().begin(), id.Raw().end());
  }
  if (!Entries::IsMember(channel, self_)) {
    Say(MessageType::Error, "the JOIN reply does not list us on " + channel.name);
    out.status = Code(wire::StatusCode::NotOnChannel);
    return events_.CommandReplied(false, out);
  }
  channel.joined = true;
  SettleIfAcrossServers(channel);
  if (auto key = args.Get(7)) InstallChannelKey(channel, *key);
  WhenKnown(std::move(unknown), [this, copy = Bytes(raw.begin(), raw.end()), channelRaw = channel.id] {
    auto again = wire::DecodeCommand(copy);
    ChannelEntry* joined = entries_.FindChannel(channelRaw);
    if (!again || joined == nullptr) return;
    CommandReply done;
    done.command = static_cast<std::uint8_t>(again->command);
    done.ident = again->ident;
    for (const auto& a : again->arguments.All()) done.arguments.push_back({a.type, a.data});
    done.channelName = joined->name;
    done.channel = joined;
    events_.CommandReplied(true, done);
  });
}

}  // namespace silc::client
