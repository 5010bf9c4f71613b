// SPDX-License-Identifier: Apache-2.0
// Resolution of unknown client IDs by WHOIS: work that needs a nickname waits, in arrival order, for the answer.
// The IDs that one pass of input asks for go out in one WHOIS; its replies come as a list (LIST_START, ITEM, END).
#include <algorithm>

#include "silc/client/EngineState.h"
#include "silc/wire/Names.h"

namespace silc::client {

using wire::CommandId;

namespace {

bool IsJoinNotify(const wire::Packet& packet) {
  if (packet.type != wire::PacketType::Notify || packet.dst.Type() != wire::IdType::Channel) return false;
  auto notify = wire::DecodeNotify(packet.data);
  return notify && notify->type == wire::NotifyType::Join;
}

}  // namespace

bool EngineState::Known(ByteView id) const {
  if (unresolvable_.contains(id)) return true;
  const ClientEntry* entry = entries_.FindClient(id);
  return entry != nullptr && !entry->nickname.empty();
}

void EngineState::WhenKnown(std::vector<Bytes> ids, std::function<void()> resume, std::vector<Bytes> keysFor) {
  std::erase_if(ids, [this](const Bytes& id) { return Known(id); });
  if (ids.empty() && keysFor.empty()) return resume();
  AskLater(ids);
  Hold({std::move(ids), std::move(resume), std::move(keysFor)});
}

void EngineState::AskLater(const std::vector<Bytes>& ids) {
  for (const Bytes& id : ids)
    if (resolving_.insert(id).second) unasked_.push_back(id);
}

// Queues work in arrival order. Work that turns out to wait while held work is being resumed takes the place
// of what is resumed, at the front, so nothing overtakes it. Nothing is ever dropped: past the limit the shell
// stops reading (TakesInput) until the answers come.
void EngineState::Hold(HeldWork work) {
  heldBytes_ += work.bytes + kHeldWorkCost;
  if (resuming_) return held_.push_front(std::move(work));
  held_.push_back(std::move(work));
  Resolved({});
}

// The packet waits for the clients it names as well as for the work ahead of it, and they are asked for now:
// a burst of joiners or new senders costs one WHOIS and one round trip, not one of each per client.
void EngineState::HoldPacket(const wire::Packet& packet) {
  std::vector<Bytes> ids = UnknownClientsOf(packet);
  AskLater(ids);
  // A held JOIN already counts as a member for sending: the joiner is on the channel at the server.
  Bytes joinedChannel;
  if (IsJoinNotify(packet)) {
    joinedChannel.assign(packet.dst.Raw().begin(), packet.dst.Raw().end());
    ++heldJoins_[joinedChannel];
  }
  Hold({std::move(ids),
        [this, copy = packet, joinedChannel] {
          if (!joinedChannel.empty() && --heldJoins_[joinedChannel] == 0) heldJoins_.erase(joinedChannel);
          Dispatch(copy);
        },
        {}, packet.data.size()});
}

std::vector<Bytes> EngineState::UnknownClientsOf(const wire::Packet& packet) const {
  std::optional<Bytes> id;
  if (packet.type == wire::PacketType::ChannelMessage || packet.type == wire::PacketType::PrivateMessage) {
    if (packet.src.Type() == wire::IdType::Client) id = Bytes(packet.src.Raw().begin(), packet.src.Raw().end());
  } else if (packet.type == wire::PacketType::Notify) {
    auto notify = wire::DecodeNotify(packet.data);
    if (notify && notify->type == wire::NotifyType::Join) id = ClientIdArg(notify->arguments, 1);
  }
  if (!id || Known(*id)) return {};
  return {std::move(*id)};
}

// The IDs a pass of input made work wait for go out together, and only once the WHOIS before has been answered:
// a join storm costs a WHOIS per round trip to the server, not one per joiner.
void EngineState::AskUnasked() {
  if (phase_ != Phase::Connected || whoisInFlight_ > 0) return;
  std::vector<Bytes> ids = std::move(unasked_);
  unasked_.clear();
  for (std::size_t at = 0; at < ids.size(); at += kMaxAsked)
    AskWhois(std::span(ids).subspan(at, std::min(kMaxAsked, ids.size() - at)));
}

// One WHOIS for the IDs, arguments 4, 5, 6, ...; IDs it cannot ask for stay unknown.
void EngineState::AskWhois(std::span<const Bytes> ids) {
  std::vector<Bytes> payloads;
  std::vector<wire::Argument> args;
  for (const Bytes& id : ids) payloads.push_back(wire::EncodeIdPayload(*wire::Id::Make(wire::IdType::Client, id)));
  for (std::size_t i = 0; i < payloads.size(); ++i) args.push_back({static_cast<std::uint8_t>(4 + i), payloads[i]});
  std::vector<Bytes> asked(ids.begin(), ids.end());
  if (SendCommand(CommandId::Whois, 0, args, Purpose::Whois, asked) != 0) {
    ++whoisInFlight_;
    return;
  }
  for (const Bytes& id : asked) MarkUnresolvable(id);
  Resolved(asked);
}

// A WHOIS is over, answered or timed out: whatever the server could not tell stays unknown for good, and the held
// work goes on without it.
void EngineState::WhoisDone(const PendingCommand& pending) {
  --whoisInFlight_;
  for (const Bytes& id : pending.ids)
    if (!Known(id)) MarkUnresolvable(id);
  Resolved(pending.ids);
}

// Runs the held work from the front, in arrival order, as far as its IDs are known now.
void EngineState::Resolved(const std::vector<Bytes>& ids) {
  for (const Bytes& id : ids) resolving_.erase(id);
  if (resuming_) return;
  while (!held_.empty() && phase_ != Phase::Closed) {
    auto& waiting = held_.front().waitingFor;
    std::erase_if(waiting, [this](const Bytes& id) { return Known(id); });
    auto& keys = held_.front().keysFor;
    std::erase_if(keys, [this](const Bytes& id) { return !KeyPending(id); });
    if (!waiting.empty() || !keys.empty()) return;
    auto resume = std::move(held_.front().resume);
    heldBytes_ -= held_.front().bytes + kHeldWorkCost;
    held_.pop_front();
    resuming_ = true;
    resume();
    resuming_ = false;
  }
}

void EngineState::OnWhoisReply(const wire::CommandPayload& reply, const wire::CommandStatus& status,
                               PendingCommand& pending, bool last) {
  auto idArg = reply.arguments.Get(2);
  auto nick = reply.arguments.Get(3);
  auto user = reply.arguments.Get(4);
  auto real = reply.arguments.Get(5);
  // In a list of replies the status says where in the list the item stands, and an unknown ID carries the error.
  const bool found = !wire::IsErrorStatus(status.status) && status.error == 0;
  if (found && idArg && nick && user && real && !nick->empty() && !user->empty()) {
    auto id = wire::DecodeIdPayload(*idArg);
    ClientEntry* entry = id && id->Type() == wire::IdType::Client ? entries_.AddClient(id->Raw()) : nullptr;
    if (entry != nullptr) {
      entry->nickname = std::string(NicknameOf(AsText(*nick)));
      entry->username = std::string(AsText(*user));
      entry->realname = std::string(AsText(*real));
    }
  }
  if (last) WhoisDone(pending);
}

void EngineState::MarkUnresolvable(const Bytes& id) {
  // Forgetting is safe: an ID asked for again is only looked up once more.
  if (unresolvable_.size() >= Entries::kMaxClients) unresolvable_.clear();
  unresolvable_.insert(id);
}

}  // namespace silc::client
