// SPDX-License-Identifier: Apache-2.0
// Channel messages too large for one packet leave as message/partial fragments, cut one at a time as the
// connection drains; anything sent while fragments wait goes behind them, so the order of sending holds. Beyond
// a small window of output, whole messages wait in the same queue and are encrypted only as the connection
// drains: a change of the channel's keys or modes counts for everything that has not left yet. After joins across
// servers, messages wait in the queue until the joins have settled.
#include <algorithm>

#include "silc/client/EngineState.h"
#include "silc/core/Random.h"
#include "silc/keys/KeyPair.h"
#include "silc/wire/ChannelMessage.h"

namespace silc::client {
namespace {

// Printable and unique per entity: 128 random bits in hexadecimal.
std::string NewFragmentId() { return IdDataText(RandomBytes(16)); }

std::size_t WaitingBytes(const QueuedMessage& queued) {
  if (const auto* whole = std::get_if<Bytes>(&queued.message)) return whole->size();
  return std::get<wire::PartialCutter>(queued.message).Remaining();
}

}  // namespace

std::size_t EngineState::RoomFor(const ChannelEntry* channel, std::uint16_t flags) {
  if ((flags & wire::MessageFlag::Signed) == 0) return MaxChannelMessage(channel);
  auto sending = SendingOn(channel);
  if (!sending || settings_.keyPair == nullptr) return 0;
  const keys::PublicKey& key = settings_.keyPair->Public();
  // u16 key length | u16 key type | our public key | u16 signature length | signature
  const std::size_t signedPayload = 6 + key.Blob().size() + key.ModulusSize();
  return sending->key.MaxData(*localClientId_, sending->channel, signedPayload);
}

bool EngineState::SendChannelEntity(ChannelEntry* channel, std::uint16_t flags, Bytes entity) {
  const std::size_t max = RoomFor(channel, flags);
  if (max == 0) return false;
  const bool fits = entity.size() <= max;
  // Only a data message holds a MIME entity that message/partial can carry; any other goes whole or not at all.
  if (!fits && (flags & wire::MessageFlag::Data) == 0) return false;
  if (fits && queued_.empty() && out_.Size() < kQueueLowWater && !Settling()) {
    const ByteView message = entity;
    return SendChannelMessage(channel, flags, message, std::move(entity));
  }
  if (fits) queued_.push_back({channel, flags, std::move(entity)});
  else queued_.push_back({channel, flags, wire::PartialCutter(std::move(entity), NewFragmentId())});
  SendQueued();
  return true;
}

void EngineState::SendQueued(std::size_t outputBelow) {
  if (phase_ == Phase::Closed) queued_.clear();
  if (Settling() && outputBelow != kEverything) return;
  std::size_t dropped = 0;
  while (!queued_.empty() && out_.Size() < outputBelow) {
    QueuedMessage& next = queued_.front();
    // Nobody else on the channel: whatever is left of the message would reach no one (see SendChannelMessage),
    // and a joiner must not get the tail of a fragment set.
    if (SendingOn(next.channel) && !HasAudience(*next.channel)) {
      queued_.pop_front();
      continue;
    }
    Bytes* whole = std::get_if<Bytes>(&next.message);
    std::optional<Bytes> fragment;
    if (whole == nullptr) {
      // Cut for the channel's key of this moment: a key change may bring another cipher or MAC.
      const std::size_t max = RoomFor(next.channel, next.flags);
      if (max != 0) fragment = std::get<wire::PartialCutter>(next.message).Next(max);
    }
    bool sent = false;
    if (whole != nullptr) {
      const ByteView message = *whole;
      sent = SendChannelMessage(next.channel, next.flags, message, std::move(*whole));
    } else if (fragment) {
      sent = SendChannelMessage(next.channel, next.flags, *fragment, std::get<wire::PartialCutter>(next.message).Entity());
    }
    if (!sent) ++dropped;
    if (!sent || !fragment || std::get<wire::PartialCutter>(next.message).Done()) queued_.pop_front();
  }
  if (dropped > 0)
    Say(MessageType::Warning,
        std::to_string(dropped) + " queued channel messages were dropped: the channel can no longer be sent on");
}

void EngineState::NoteJoin(const wire::Packet& packet) {
  if (packet.type != wire::PacketType::Notify || packet.dst.Type() != wire::IdType::Channel) return;
  auto notify = wire::DecodeNotify(packet.data);
  if (!notify || notify->type != wire::NotifyType::Join) return;
  if (auto joiner = ClientIdArg(notify->arguments, 1); joiner && OnAnotherServer(*joiner)) SettleAfterJoin();
}

void EngineState::SettleIfAcrossServers(const ChannelEntry& channel) {
  for (const ChannelMember& member : channel.members) {
    if (OnAnotherServer(member.client->id)) return SettleAfterJoin();
  }
}

bool EngineState::OnAnotherServer(ByteView clientId) const {
  auto id = wire::ClientId::FromRaw(clientId);
  return id && localClientId_ && !std::ranges::equal(wire::ServerAddressOf(*id), wire::ServerAddressOf(*localClientId_));
}

void EngineState::SettleAfterJoin() {
  if (settings_.joinSettle <= std::chrono::milliseconds::zero()) return;
  if (!Settling()) settleSince_ = now_;
  settledAt_ = std::min<TimePoint>(now_ + settings_.joinSettle, settleSince_ + kLongestSettle);
}

std::size_t EngineState::QueuedBytes() const {
  std::size_t bytes = out_.Size();
  for (const QueuedMessage& queued : queued_) bytes += WaitingBytes(queued);
  return bytes;
}

}  // namespace silc::client
