// SPDX-License-Identifier: Apache-2.0
#include "silc/client/ChannelSession.h"

#include <algorithm>
#include <limits>

#include "silc/client/Nickname.h"
#include "silc/client/OutputDrain.h"
#include "silc/core/Random.h"
#include "silc/wire/ChannelMessage.h"
#include "silc/wire/Command.h"
#include "silc/wire/Ids.h"
#include "silc/wire/NamePrep.h"
#include "silc/wire/Names.h"
#include "silc/wire/Notify.h"

namespace silc::client {
namespace {

using SteadyClock = std::chrono::steady_clock;
using wire::NotifyType;

constexpr std::uint8_t kJoin = static_cast<std::uint8_t>(wire::CommandId::Join);
constexpr std::uint8_t kIdentify = static_cast<std::uint8_t>(wire::CommandId::Identify);
constexpr std::uint8_t kNick = static_cast<std::uint8_t>(wire::CommandId::Nick);
constexpr std::uint32_t kFounderOrOperator = kMemberModeFounder | kMemberModeOperator;

// A draw from [0, 1) for the jitter of the back-off.
double RandomUnit() {
  std::uint8_t bytes[4];
  RandomFill(bytes);
  const std::uint32_t n = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                          (std::uint32_t{bytes[2]} << 8) | bytes[3];
  return static_cast<double>(n) / (static_cast<double>(std::numeric_limits<std::uint32_t>::max()) + 1.0);
}

std::string ConnectFailureText(ConnectionStatus status) {
  switch (status) {
    case ConnectionStatus::ErrorKeyExchange: return "the key exchange failed";
    case ConnectionStatus::ErrorAuth: return "the server refused the authentication";
    case ConnectionStatus::ErrorTimeout: return "the server did not answer in time";
    case ConnectionStatus::ErrorProtocol: return "the server broke off the bring-up";
    default: return "the server cannot be reached";
  }
}

bool IsSelf(const Connection* conn, const ClientEntry* client) {
  return conn != nullptr && client != nullptr && std::ranges::equal(client->id, conn->LocalId());
}

}  // namespace

ChannelSession::ChannelSession(Settings settings, Events& events, const ClientParams* params, const char* version)
    : settings_(std::move(settings)),
      events_(events),
      client_(Client::Create(Operations(), params, this, version)),
      servers_(settings_.servers.empty() ? std::vector<ServerAddress>{{"", kSilcPort}} : settings_.servers),
      partials_(settings_.assembly) {}

ChannelSession::~ChannelSession() = default;

void ChannelSession::SetChannelSecret(ByteView secret) { privateKey_.emplace(ChannelSecretKey::FromSecret(secret)); }

void ChannelSession::Start() {
  if (state_ != State::Idle) return;
  Connect();
}

void ChannelSession::Connect() {
  state_ = State::Connecting;
  connection_ = client_->ConnectToServer(Server().host, Server().port, this);
}

void ChannelSession::Join() {
  state_ = State::Joining;
  joinCommand_ = client_->SendCommand(connection_, kJoin, 0,
                                      {{1, AsBytes(settings_.channel)}, {2, EncodeClientIdPayload(*connection_)}});
}

void ChannelSession::RunOnce() {
  if (state_ == State::Idle || state_ == State::Ended) return;
  client_->RunOnce();
  const auto now = SteadyClock::now();
  if (partials_.Assemblies() != 0) partials_.Expire(now);
  if (state_ != State::Away || now < nextAttempt_) return;
  nextAttempt_ = SteadyClock::time_point::max();
  if (connection_ != nullptr) Join();  // kicked, or the JOIN failed: the connection is still there
  else Connect();
}

bool ChannelSession::MaySend() const {
  if (state_ != State::Joined || channel_ == nullptr) return false;
  return !privateKey_ || (channel_->mode & kChannelModePrivateKey) != 0;
}

ChannelSession::SendOutcome ChannelSession::Send(std::uint16_t flags, Bytes entity) {
  if (state_ == State::Joined) {
    if (!MaySend()) return SendOutcome::NotPrivate;
    if (nickCommand_ == 0)
      return client_->SendChannelEntity(connection_, channel_, flags, std::move(entity)) ? SendOutcome::Sent
                                                                                          : SendOutcome::Refused;
  } else if (!settings_.reconnect || state_ == State::Ended) {
    return SendOutcome::NotJoined;
  }
  if (awayBytes_ + entity.size() > settings_.maxAwayBytes) return SendOutcome::QueueFull;
  awayBytes_ += entity.size();
  away_.push_back({flags, std::move(entity)});
  return SendOutcome::Queued;
}

std::size_t ChannelSession::QueuedBytes() const {
  return awayBytes_ + (connection_ != nullptr ? client_->QueuedBytes(connection_) : 0);
}

void ChannelSession::SendAway() {
  if (!MaySend()) return;
  std::size_t refused = 0;
  while (!away_.empty()) {
    Waiting next = std::move(away_.front());
    away_.pop_front();
    awayBytes_ -= next.entity.size();
    if (!client_->SendChannelEntity(connection_, channel_, next.flags, std::move(next.entity))) ++refused;
  }
  if (refused > 0)
    events_.Say(MessageType::Warning, std::to_string(refused) + " waiting channel messages could not be sent");
}

ChannelSession::SendOutcome ChannelSession::SendPrivate(std::string_view nickname, std::uint16_t flags,
                                                        Bytes message) {
  if (connection_ == nullptr || state_ == State::Connecting) return SendOutcome::NotJoined;
  Bytes recipient = MemberNamed(nickname);
  if (!recipient.empty() && privates_.empty() && nickCommand_ == 0)
    return client_->SendPrivateMessage(connection_, recipient, flags, message) ? SendOutcome::Sent
                                                                               : SendOutcome::Refused;
  WaitingPrivate waiting{std::string(nickname), flags, std::move(message), std::move(recipient)};
  if (waiting.recipient.empty()) {
    waiting.identify = client_->SendCommand(connection_, kIdentify, 0, {{1, AsBytes(nickname)}});
    if (waiting.identify == 0) return SendOutcome::Refused;
  }
  privates_.push_back(std::move(waiting));
  return SendOutcome::Queued;
}

bool ChannelSession::ChangeNickname(std::string_view nickname) {
  if (connection_ == nullptr || state_ == State::Connecting || nickCommand_ != 0) return false;
  nickCommand_ = client_->SendCommand(connection_, kNick, 0, {{1, AsBytes(nickname)}});
  nickname_ = nickname;
  return nickCommand_ != 0;
}

Bytes ChannelSession::MemberNamed(std::string_view nickname) const {
  const auto wanted = wire::PrepareIdentifier(nickname);
  if (!wanted || channel_ == nullptr) return {};
  const ClientEntry* found = nullptr;
  for (const ChannelMember& member : channel_->members) {
    if (member.client == nullptr || wire::PrepareIdentifier(member.client->nickname) != wanted) continue;
    if (found != nullptr) return {};  // several members have it: the server's answer tells them apart, or not
    found = member.client;
  }
  return found != nullptr ? found->id : Bytes{};
}

// IDENTIFY by nickname answers with one client, or with a list of them (status LIST_START, LIST_ITEM, LIST_END),
// each with (2) its client ID payload.
bool ChannelSession::OnIdentifyReply(bool success, const CommandReply& reply) {
  auto waiting = std::ranges::find_if(privates_, [&](const WaitingPrivate& p) { return p.identify == reply.ident; });
  if (waiting == privates_.end()) return false;
  for (const CommandArgument& argument : reply.arguments) {
    if (argument.type != 2 || !success) continue;
    auto id = wire::DecodeIdPayload(argument.data);
    if (id && id->Type() == wire::IdType::Client) waiting->named.emplace_back(id->Raw().begin(), id->Raw().end());
  }
  using wire::StatusCode;
  if (reply.status == static_cast<std::uint8_t>(StatusCode::ListStart) ||
      reply.status == static_cast<std::uint8_t>(StatusCode::ListItem))
    return true;
  waiting->identify = 0;
  if (waiting->named.size() == 1) waiting->recipient = std::move(waiting->named.front());
  else if (!success) waiting->failure = std::string(wire::StatusText(reply.status));
  else if (waiting->named.empty()) waiting->failure = "the server named no client";
  else waiting->failure = std::to_string(waiting->named.size()) + " clients have that nickname";
  SendPrivates();
  return true;
}

void ChannelSession::OnNickReply(bool success, const CommandReply& reply) {
  nickCommand_ = 0;
  if (success) {
    const std::string nickname =
        reply.client != nullptr && !reply.client->nickname.empty() ? reply.client->nickname : nickname_;
    client_->SetNickname(nickname);
    events_.NicknameChanged(nickname);
  }
  if (state_ == State::Joined) SendAway();
  SendPrivates();
}

void ChannelSession::SendPrivates() {
  while (!privates_.empty() && nickCommand_ == 0 && connection_ != nullptr && privates_.front().identify == 0) {
    WaitingPrivate next = std::move(privates_.front());
    privates_.pop_front();
    if (next.failure.empty() && !client_->SendPrivateMessage(connection_, next.recipient, next.flags, next.message))
      next.failure = "the connection would not take it";
    if (!next.failure.empty()) events_.PrivateMessageNotSent(next.nickname, next.failure);
  }
}

void ChannelSession::DropPrivates(std::string_view why) {
  nickCommand_ = 0;
  std::deque<WaitingPrivate> dropped = std::move(privates_);
  privates_.clear();
  for (const WaitingPrivate& p : dropped) events_.PrivateMessageNotSent(p.nickname, why);
}

std::unique_ptr<OutputDrain> ChannelSession::StopAndDrain(std::chrono::milliseconds limit) {
  unsentAtStop_ = away_.size() + privates_.size();
  away_.clear();
  privates_.clear();
  nickCommand_ = 0;
  awayBytes_ = 0;
  state_ = State::Ended;
  connection_ = nullptr;
  channel_ = nullptr;
  privateKey_.reset();
  return client_->StopAndDrain(limit);
}

// Connection outcome: on success the JOIN goes out; a failure is a membership lost before it began.
void ChannelSession::OnConnected(Connection* conn, ConnectionStatus status) {
  if (conn != connection_) return;
  if (status == ConnectionStatus::Success || status == ConnectionStatus::SuccessResume) {
    renames_ = 0;
    events_.Connected(Server(), *conn);
    if (settings_.channel.empty()) {
      state_ = State::Connected;
      return;
    }
    return Join();
  }
  connection_ = nullptr;
  if (serverKeyRefused_) return GiveUp("the public key of server " + ServerText(Server()) + " was refused");
  const Refusal* refusal = conn->Refused();
  if (refusal != nullptr && refusal->NicknameFull() && renames_ < kMaxOtherNicknames) return RegisterAgain(*refusal);
  Loss loss{LossKind::Unreachable, Server(), refusal != nullptr ? refusal->Text() : ConnectFailureText(status)};
  if (refusal != nullptr) loss.refusal = *refusal;
  LoseMembership(std::move(loss), true);
}

void ChannelSession::RegisterAgain(const Refusal& refusal) {
  ++renames_;
  const std::string nickname = client_->RegisterUnderAnotherName(refusal);
  if (!std::exchange(saidRenamed_, true))
    events_.Say(MessageType::Warning, "every client ID of the nickname " + refusal.nickname + " is in use on " +
                                          ServerText(Server()) + ": registering as " + nickname);
  Connect();
}

void ChannelSession::OnCommandReply(bool success, const CommandReply& reply) {
  if (reply.command == kJoin && reply.ident == joinCommand_ && joinCommand_ != 0) {
    joinCommand_ = 0;
    events_.CommandReplied(success, reply);
    if (!success || reply.channel == nullptr) {
      Loss loss{LossKind::JoinFailed, Server(),
                "cannot join " + settings_.channel + ": " + std::string(wire::StatusText(reply.status))};
      loss.status = reply.status;
      return LoseMembership(std::move(loss), false);
    }
    return OnJoined(*reply.channel);
  }
  events_.CommandReplied(success, reply);
  if (modeCommand_ != 0 && reply.ident == modeCommand_) {
    // Whether or not the mode could be set, the join is complete; MaySend tells what follows.
    modeCommand_ = 0;
    if (channel_ != nullptr) FinishJoin(*channel_);
  }
  if (reply.command == kIdentify) OnIdentifyReply(success, reply);
  if (reply.command == kNick && nickCommand_ != 0 && reply.ident == nickCommand_) OnNickReply(success, reply);
}

void ChannelSession::OnJoined(ChannelEntry& channel) {
  channel_ = &channel;
  if (MakePrivate()) FinishJoin(channel);
}

void ChannelSession::FinishJoin(ChannelEntry& channel) {
  state_ = State::Joined;
  attempt_ = 0;
  saidHeld_ = false;
  events_.Joined(channel, std::exchange(everJoined_, true));
  if (privateKey_ && (channel.mode & kChannelModePrivateKey) == 0) {
    saidHeld_ = true;
    events_.SendingHeld("its private-key mode is not set, and this instance cannot set it");
  }
  SendAway();
}

bool ChannelSession::MakePrivate() {
  if (!privateKey_) return true;
  if (client_->AddChannelPrivateKey(connection_, channel_, *privateKey_) == 0)
    events_.Say(MessageType::Error, "cannot make the channel's private key; nothing will be sent");
  client_->SetChannelPrivateOnly(connection_, channel_, true);
  if ((channel_->mode & kChannelModePrivateKey) != 0) return true;
  if ((MemberModeOf(*channel_, connection_->LocalId()) & kFounderOrOperator) == 0) return true;
  modeCommand_ = client_->SetChannelMode(connection_, channel_, channel_->mode | kChannelModePrivateKey);
  return modeCommand_ == 0;
}

void ChannelSession::NotificationArrived(const Notification& n) {
  const auto type = static_cast<NotifyType>(n.type);
  const bool gone = type == NotifyType::Leave || type == NotifyType::Signoff || type == NotifyType::Kicked ||
                    type == NotifyType::Killed;
  if (gone && n.client != nullptr) partials_.ForgetSender(n.client->id);
  events_.Notify(n);
  if (type == NotifyType::Kicked && n.channel == channel_ && IsSelf(connection_, n.client)) {
    const std::string by = n.kicker != nullptr && !n.kicker->nickname.empty() ? n.kicker->nickname : "the server";
    return LoseMembership({LossKind::Kicked, Server(), "kicked by " + by + (n.text.empty() ? "" : ": " + std::string(n.text))},
                          false);
  }
  // An operator who cleared the private-key mode meant it: the session does not set it again, it holds back.
  if (type == NotifyType::CmodeChange && n.channel == channel_ && privateKey_ && state_ == State::Joined) {
    if (MaySend()) {
      saidHeld_ = false;
      SendAway();
    } else if (!std::exchange(saidHeld_, true)) {
      events_.SendingHeld("its private-key mode was cleared");
    }
  }
}

void ChannelSession::ChannelMessageArrived(ClientEntry& sender, std::uint16_t flags, ByteView message,
                                           const SignatureCheck& signature) {
  if ((flags & wire::MessageFlag::Data) == 0) return events_.Message(sender, flags, message, signature);
  if (!events_.AdmitData(sender, flags, signature)) return;
  using Outcome = PartialAssembler::Outcome;
  auto added = partials_.Add(sender.id, message, SteadyClock::now());
  switch (added.outcome) {
    case Outcome::NotFragment: return events_.Message(sender, flags, message, signature);
    case Outcome::Complete: return events_.Message(sender, flags, added.entity, signature);
    case Outcome::Held: return;
    case Outcome::Dropped:
    case Outcome::TooLarge: return events_.FragmentDropped(sender, added.outcome);
  }
}

void ChannelSession::OnDisconnected(Connection* conn, std::uint8_t status, std::string_view message) {
  if (conn != connection_) return;
  Undelivered undelivered = client_->TakeUndelivered(conn);
  connection_ = nullptr;
  channel_ = nullptr;
  partials_.Clear();  // the senders' IDs belong to the connection that ended
  DropPrivates("the connection ended");
  Loss loss{LossKind::Disconnected, Server(),
            message.empty() ? std::string(wire::StatusText(status)) : std::string(message)};
  loss.status = status;
  loss.message = std::string(message);
  if (settings_.reconnect) {
    // What never left goes out first once the session is back, before what was sent meanwhile.
    for (auto it = undelivered.unsent.rbegin(); it != undelivered.unsent.rend(); ++it) {
      awayBytes_ += it->message.size();
      away_.push_front({it->flags, std::move(it->message)});
    }
  }
  loss.possiblyLost = undelivered.possiblyLost;
  (settings_.reconnect ? loss.resent : loss.unsent) = undelivered.unsent.size();
  LoseMembership(std::move(loss), true);
}

void ChannelSession::OnVerifyServerKey(ByteView key, VerifyCompletion completion, void* context) {
  const bool accepted = events_.AcceptServerKey(Server(), key);
  if (!accepted) serverKeyRefused_ = true;
  completion(accepted, context);
}

void ChannelSession::LoseMembership(Loss loss, bool connectionGone) {
  channel_ = nullptr;
  joinCommand_ = modeCommand_ = 0;
  if (!settings_.reconnect) {
    state_ = connectionGone ? State::Ended : State::Outside;
    events_.Lost(loss);
    return;
  }
  if (loss.kind == LossKind::Unreachable) servers_.Next();
  loss.next = Server();
  loss.delay = ReconnectDelay(attempt_++, RandomUnit());
  nextAttempt_ = SteadyClock::now() + loss.delay;
  state_ = State::Away;
  events_.Lost(loss);
}

void ChannelSession::GiveUp(std::string why) {
  state_ = State::Ended;
  if (connection_ != nullptr) client_->CloseConnection(connection_);
  connection_ = nullptr;
  channel_ = nullptr;
  events_.Ended(why);
}

ChannelSession& ChannelSession::Of(Client* client) { return *static_cast<ChannelSession*>(client->Application()); }

const ClientOperations& ChannelSession::Operations() {
  static constexpr ClientOperations kOperations = {
      [](Client* c, Connection*, MessageType type, std::string_view text) { Of(c).events_.Say(type, text); },
      [](Client* c, Connection* conn, ClientEntry* sender, ChannelEntry* channel, std::uint16_t flags,
         ByteView message, const SignatureCheck& signature) {
        ChannelSession& s = Of(c);
        if (conn == s.connection_ && channel == s.channel_ && sender != nullptr)
          s.ChannelMessageArrived(*sender, flags, message, signature);
      },
      [](Client* c, Connection* conn, ClientEntry* sender, std::uint16_t flags, ByteView message,
         const SignatureCheck& signature) {
        if (conn == Of(c).connection_ && sender != nullptr)
          Of(c).events_.PrivateMessage(*sender, flags, message, signature);
      },
      [](Client* c, Connection* conn, const Notification& n) {
        if (conn == Of(c).connection_) Of(c).NotificationArrived(n);
      },
      [](Client* c, Connection*, bool, std::uint8_t command, std::uint8_t status) {
        if (status != 0) Of(c).events_.CommandFailed(command, status);
      },
      [](Client* c, Connection* conn, bool success, const CommandReply& reply) {
        if (conn == Of(c).connection_) Of(c).OnCommandReply(success, reply);
      },
      [](Client* c, Connection* conn, ConnectionStatus status) { Of(c).OnConnected(conn, status); },
      [](Client* c, Connection* conn, std::uint8_t status, std::string_view message) {
        Of(c).OnDisconnected(conn, status, message);
      },
      [](Client* c, Connection*, std::string_view, std::uint16_t, AuthMethod requested,
         AuthMethodCompletion completion, void* context) {
        Of(c).events_.Authenticate(Of(c).Server(), requested, completion, context);
      },
      [](Client* c, Connection*, PeerType peer, ByteView key, std::uint16_t, VerifyCompletion completion,
         void* context) {
        if (peer != PeerType::Server) return completion(false, context);
        Of(c).OnVerifyServerKey(key, completion, context);
      },
      [](Client*, Connection*, PassphraseCompletion completion, void* context) { completion({}, context); },
      [](Client* c, Connection*, FailureKind kind, std::uint32_t) {
        if (kind == FailureKind::Authentication) Of(c).events_.AuthenticationRefused(Of(c).Server());
      },
      nullptr,  // key agreement: refused
      nullptr,  // file transfer
      nullptr,  // detach
  };
  return kOperations;
}

}  // namespace silc::client
