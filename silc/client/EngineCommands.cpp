// SPDX-License-Identifier: Apache-2.0
// Commands and their replies.
#include <algorithm>

#include "silc/client/EngineState.h"
#include "silc/client/Nickname.h"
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
  // The own client ID changes with the reply: what follows waits for it (SendApplicationCommand).
  if (command == CommandId::Nick) nickPending_ = true;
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
    events_.Command(true, command, 0);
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
    case Purpose::Nick:
      if (AskAnotherNickname(status->status)) return;
      return OnNickReply(*reply, *status);
    case Purpose::GetKey: return OnGetKeyReply(*reply, *status, pending);
    case Purpose::Identify:
    case Purpose::Info:
    case Purpose::Probe: return;
    case Purpose::Application:
      if (reply->command == CommandId::Nick) OnNickReply(*reply, *status);
      return OnApplicationReply(*reply, *status, packet.data);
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
  if (ok && reply.command == CommandId::Cmode) OnChannelModeReply(reply, out);
  if (ok && reply.command == CommandId::Nick) out.client = self_;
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
  privateKeys_.erase(channel->id);
  out.channel = channel;
  out.channelName = channel->name;
}

void EngineState::ChangeNickname(std::string_view nickname) {
  nickAsked_ = std::string(nickname);
  wire::Argument nick[] = {{1, AsBytes(nickAsked_)}};
  nickPending_ = SendCommand(wire::CommandId::Nick, 0, nick, Purpose::Nick) != 0;
}

// The bring-up's NICK found every client ID of the nickname in use: it is asked for again with a short suffix, a
// few times, said once; commands wait until one is taken or the last is refused.
bool EngineState::AskAnotherNickname(std::uint8_t status) {
  if (!MeansNicknameFull(status) || otherNicknames_ >= kMaxOtherNicknames) return false;
  const std::string other = AnotherNickname(settings_.nickname);
  if (otherNicknames_++ == 0)
    Say(MessageType::Warning,
        "every client ID of the nickname " + nickAsked_ + " is in use on the server: taking " + other);
  ChangeNickname(other);
  return true;
}

// NICK reply: (2) the new client ID, (3) the nickname. We stay on our channels under the new ID.
void EngineState::OnNickReply(const wire::CommandPayload& reply, const wire::CommandStatus& status) {
  nickPending_ = false;
  auto idArg = reply.arguments.Get(2);
  if (!wire::IsErrorStatus(status.status) && idArg) {
    auto id = wire::DecodeIdPayload(*idArg);
    ClientEntry* renamed = id && id->Type() == wire::IdType::Client ? entries_.AddClient(id->Raw()) : nullptr;
    if (renamed != nullptr) {
      localId_ = *id;
      localClientId_ = wire::ClientId::From(*id);
      if (self_ != nullptr && renamed != self_) {
        renamed->username = self_->username;
        renamed->realname = self_->realname;
        entries_.ReplaceMember(self_, renamed);
      }
      self_ = renamed;
      // The name the server took: its own word for it, else the one asked for.
      auto nickname = reply.arguments.Get(3);
      if (nickname) settings_.nickname = std::string(NicknameOf(AsText(*nickname)));
      else if (!nickAsked_.empty()) settings_.nickname = nickAsked_;
      self_->nickname = settings_.nickname;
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
      WhoisDone(pending);
    } else if (pending.purpose == Purpose::Application) {
      if (pending.command == CommandId::Nick)
        OnNickReply({}, {static_cast<std::uint8_t>(wire::StatusCode::Timedout), 0});
      CommandReply timedOut;
      timedOut.command = static_cast<std::uint8_t>(pending.command);
      timedOut.status = static_cast<std::uint8_t>(wire::StatusCode::Timedout);
      timedOut.ident = ident;
      events_.CommandReplied(false, timedOut);
    } else if (pending.purpose == Purpose::Nick) {
      OnNickReply({}, {static_cast<std::uint8_t>(wire::StatusCode::Timedout), 0});
    } else if (pending.purpose == Purpose::GetKey) {
      for (const Bytes& id : pending.ids) KeyFetched(id, std::nullopt);
      Resolved({});
    }
  }
}


}  // namespace silc::client
