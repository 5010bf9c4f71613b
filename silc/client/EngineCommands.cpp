// Commands and their replies, and the resolution of unknown client IDs by WHOIS.
#include <algorithm>

#include "silc/client/EngineState.h"
#include "silc/wire/Names.h"

namespace silc::client {

namespace {

using wire::CommandId;

bool IsFinalReply(std::uint8_t status) {
  return status != static_cast<std::uint8_t>(wire::StatusCode::ListStart) &&
         status != static_cast<std::uint8_t>(wire::StatusCode::ListItem);
}

}  // namespace

std::uint16_t EngineState::SendCommand(CommandId command, std::uint16_t ident, std::span<const wire::Argument> args,
                                       Purpose purpose, std::vector<Bytes> ids) {
  if (pending_.size() >= kMaxPending) {
    Say(MessageType::Error, "too many commands wait for a reply");
    return 0;
  }
  if (ident == 0 || pending_.contains(ident)) {
    do lastIdent_ = wire::NextCommandIdent(lastIdent_);
    while (pending_.contains(lastIdent_));
    ident = lastIdent_;
  }
  auto payload = wire::EncodeCommand(command, ident, args);
  if (!payload) {
    Say(MessageType::Error, "cannot send " + std::string(wire::CommandName(static_cast<std::uint8_t>(command))) +
                                ": " + payload.ErrorText());
    return 0;
  }
  Send(wire::PacketType::Command, *payload);
  // QUIT has no reply: the server closes the connection.
  if (command != CommandId::Quit)
    pending_[ident] = PendingCommand{command, purpose, now_ + kCommandTimeout, std::move(ids)};
  return ident;
}

std::uint16_t EngineState::SendApplicationCommand(std::uint8_t command, std::uint16_t ident,
                                                  std::span<const CommandArgument> args) {
  auto id = static_cast<CommandId>(command);
  if (phase_ != Phase::Connected || command == 0) {
    events_.Command(false, command, static_cast<std::uint8_t>(wire::StatusCode::NotRegistered));
    return 0;
  }
  std::vector<wire::Argument> wireArgs;
  wireArgs.reserve(args.size());
  for (const CommandArgument& a : args) wireArgs.push_back({a.type, a.data});
  // A NICK in flight changes the own client ID; commands wait for it, or the server drops them. An argument that
  // carries the old ID payload gets the new one.
  if (nickPending_) {
    if (ident == 0) ident = lastIdent_ = wire::NextCommandIdent(lastIdent_);
    std::vector<Bytes> copies;
    for (const auto& a : wireArgs) copies.emplace_back(a.data.begin(), a.data.end());
    afterNick_.push_back([this, id, ident, wireArgs, copies, oldId = wire::EncodeIdPayload(localId_)]() mutable {
      Bytes newId = wire::EncodeIdPayload(localId_);
      for (std::size_t i = 0; i < wireArgs.size(); ++i) wireArgs[i].data = copies[i] == oldId ? newId : copies[i];
      SendCommand(id, ident, wireArgs, Purpose::Application);
    });
    return ident;
  }
  std::uint16_t sent = SendCommand(id, ident, wireArgs, Purpose::Application);
  events_.Command(sent != 0, command, sent != 0 ? 0 : static_cast<std::uint8_t>(wire::StatusCode::ResourceLimit));
  return sent;
}

void EngineState::OnCommandReply(const wire::Packet& packet) {
  auto reply = wire::DecodeCommand(packet.data);
  if (!reply) return Say(MessageType::Warning, "malformed command reply dropped: " + reply.ErrorText());
  auto it = pending_.find(reply->ident);
  if (it == pending_.end() || it->second.command != reply->command) return;  // not ours, or no longer awaited
  auto statusArg = reply->arguments.Get(1);
  auto status = statusArg ? wire::DecodeStatus(*statusArg) : Result<wire::CommandStatus>(Error{"no status"});
  if (!status) return Say(MessageType::Warning, "command reply without status dropped");
  bool last = IsFinalReply(status->status);
  PendingCommand pending = last ? std::move(it->second) : it->second;
  if (last) pending_.erase(it);
  switch (pending.purpose) {
    case Purpose::Whois: return OnWhoisReply(*reply, *status, pending, last);
    case Purpose::Nick: return OnNickReply(*reply, *status);
    case Purpose::Identify:
    case Purpose::Info: return;
    case Purpose::Application: return OnApplicationReply(*reply, *status, packet.data);
  }
}

void EngineState::OnApplicationReply(const wire::CommandPayload& reply, const wire::CommandStatus& status,
                                     ByteView raw) {
  CommandReply out;
  out.command = static_cast<std::uint8_t>(reply.command);
  out.status = status.status;
  out.error = status.error;
  out.ident = reply.ident;
  for (const auto& a : reply.arguments.All()) out.arguments.push_back({a.type, a.data});
  bool ok = !wire::IsErrorStatus(status.status);
  if (ok && reply.command == CommandId::Join) return OnJoinReply(reply, raw, out);
  if (ok && reply.command == CommandId::Leave) OnLeaveReply(reply, out);
  if (ok && (reply.command == CommandId::Whois || reply.command == CommandId::Identify)) {
    auto id = reply.arguments.Get(2);
    if (id) {
      auto client = wire::DecodeIdPayload(*id);
      if (client && client->Type() == wire::IdType::Client) out.client = entries_.FindClient(client->Raw());
    }
  }
  events_.CommandReplied(ok, out);
}

// LEAVE reply: (2) the channel left. Its entry stays valid for the application, no longer joined.
void EngineState::OnLeaveReply(const wire::CommandPayload& reply, CommandReply& out) {
  auto arg = reply.arguments.Get(2);
  auto id = arg ? wire::DecodeIdPayload(*arg) : Result<wire::Id>(Error{""});
  ChannelEntry* channel = id && id->Type() == wire::IdType::Channel ? entries_.FindChannel(id->Raw()) : nullptr;
  if (channel == nullptr) return;
  channel->joined = false;
  channel->members.clear();
  channelKeys_.erase(channel->id);
  out.channel = channel;
  out.channelName = channel->name;
}

bool EngineState::Known(ByteView id) const {
  if (unresolvable_.contains(id)) return true;
  const ClientEntry* entry = entries_.FindClient(id);
  return entry != nullptr && !entry->nickname.empty();
}

void EngineState::WhenKnown(std::vector<Bytes> ids, std::function<void()> resume) {
  std::erase_if(ids, [this](const Bytes& id) { return Known(id); });
  if (ids.empty()) return resume();
  std::vector<Bytes> ask;
  for (const Bytes& id : ids)
    if (!resolving_.contains(id)) ask.push_back(id);
  if (!ask.empty()) AskWhois(ask);
  Hold({std::move(ids), std::move(resume)});
}

// Queues work in arrival order. Work that turns out to wait while held work is being resumed takes the place
// of what is resumed, at the front, so nothing overtakes it.
void EngineState::Hold(HeldWork work) {
  if (held_.size() >= kMaxHeld) {
    Say(MessageType::Warning, "too much waits for unknown clients; the oldest is dropped");
    held_.pop_front();
  }
  if (resuming_) return held_.push_front(std::move(work));
  held_.push_back(std::move(work));
  Resolved({});
}

void EngineState::HoldPacket(const wire::Packet& packet) {
  Hold({{}, [this, copy = packet] { Dispatch(copy); }});
}

// One WHOIS for the IDs, arguments 4, 5, 6, ... (as many as one command carries; the rest stay unknown).
void EngineState::AskWhois(const std::vector<Bytes>& ids) {
  constexpr std::size_t kMaxAsked = 250;
  std::vector<Bytes> asked(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), kMaxAsked)));
  std::vector<Bytes> payloads;
  std::vector<wire::Argument> args;
  for (const Bytes& id : asked) payloads.push_back(wire::EncodeIdPayload(*wire::Id::Make(wire::IdType::Client, id)));
  for (std::size_t i = 0; i < payloads.size(); ++i) args.push_back({static_cast<std::uint8_t>(4 + i), payloads[i]});
  bool sent = SendCommand(CommandId::Whois, 0, args, Purpose::Whois, asked) != 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (sent && i < asked.size()) resolving_.insert(ids[i]);
    else MarkUnresolvable(ids[i]);
  }
}

// Runs the held work from the front, in arrival order, as far as its IDs are known now.
void EngineState::Resolved(const std::vector<Bytes>& ids) {
  for (const Bytes& id : ids) resolving_.erase(id);
  if (resuming_) return;
  while (!held_.empty() && phase_ != Phase::Closed) {
    auto& waiting = held_.front().waitingFor;
    std::erase_if(waiting, [this](const Bytes& id) { return Known(id); });
    if (!waiting.empty()) return;
    auto resume = std::move(held_.front().resume);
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
  if (!wire::IsErrorStatus(status.status) && idArg && nick && user && real && !nick->empty() && !user->empty()) {
    auto id = wire::DecodeIdPayload(*idArg);
    ClientEntry* entry = id && id->Type() == wire::IdType::Client ? entries_.AddClient(id->Raw()) : nullptr;
    if (entry != nullptr) {
      entry->nickname = std::string(NicknameOf(AsText(*nick)));
      entry->username = std::string(AsText(*user));
      entry->realname = std::string(AsText(*real));
    }
  }
  if (!last) return;
  // Whatever the server could not tell stays unknown for good: the held work goes on without it.
  for (const Bytes& id : pending.ids)
    if (!Known(id)) MarkUnresolvable(id);
  Resolved(pending.ids);
}

void EngineState::OnNickReply(const wire::CommandPayload& reply, const wire::CommandStatus& status) {
  nickPending_ = false;
  auto idArg = reply.arguments.Get(2);
  if (!wire::IsErrorStatus(status.status) && idArg) {
    auto id = wire::DecodeIdPayload(*idArg);
    if (id && id->Type() == wire::IdType::Client) {
      localId_ = *id;
      localClientId_ = wire::ClientId::From(*id);
      self_ = entries_.AddClient(id->Raw());
      if (self_ != nullptr) self_->nickname = settings_.nickname;
    }
  }
  auto waiting = std::move(afterNick_);
  afterNick_.clear();
  for (auto& send : waiting) send();
}

void EngineState::ExpireCommands(TimePoint now) {
  std::vector<std::pair<std::uint16_t, PendingCommand>> expired;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.deadline > now) {
      ++it;
      continue;
    }
    expired.emplace_back(it->first, std::move(it->second));
    it = pending_.erase(it);
  }
  for (auto& [ident, pending] : expired) {
    if (phase_ == Phase::Closed) return;
    if (pending.purpose == Purpose::Whois) {
      for (const Bytes& id : pending.ids) MarkUnresolvable(id);
      Resolved(pending.ids);
    } else if (pending.purpose == Purpose::Application) {
      CommandReply timedOut;
      timedOut.command = static_cast<std::uint8_t>(pending.command);
      timedOut.status = static_cast<std::uint8_t>(wire::StatusCode::Timedout);
      timedOut.ident = ident;
      events_.CommandReplied(false, timedOut);
    } else if (pending.purpose == Purpose::Nick) {
      OnNickReply({}, {static_cast<std::uint8_t>(wire::StatusCode::Timedout), 0});
    }
  }
}

void EngineState::MarkUnresolvable(const Bytes& id) {
  // Forgetting is safe: an ID asked for again is only looked up once more.
  if (unresolvable_.size() >= Entries::kMaxClients) unresolvable_.clear();
  unresolvable_.insert(id);
}

}  // namespace silc::client
