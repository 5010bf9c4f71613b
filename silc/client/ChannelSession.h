// SPDX-License-Identifier: Apache-2.0
// One program's membership of one channel, for the programs built on the client library: it connects to a server,
// joins the channel by name, keeps the channel private when a channel secret is given, puts data messages that
// arrive as message/partial fragments back together, and follows the channel's members. It also sends and receives
// private messages, to a nickname, and changes the program's nickname. With reconnection on, it
// stays on the channel: whatever ends the membership (the connection lost for any cause, a failed bring-up, a
// kick) it connects and joins again, with back-off, on the next server of its list when one cannot be reached,
// and what the program sent meanwhile, or what never left before a break, goes out once it is back.
//
// Everything happens inside RunOnce(), which never waits; the events are called from there.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "silc/client/Client.h"
#include "silc/client/PartialAssembler.h"
#include "silc/client/Reconnect.h"
#include "silc/core/Secret.h"

namespace silc::client {

// Why a membership ended, and what the session does next.
enum class LossKind {
  Unreachable,   // the connection could not be made, or its bring-up failed
  Disconnected,  // an established connection ended
  JoinFailed,    // the server refused the JOIN
  Kicked,        // an operator kicked us off the channel
};
struct Loss {
  LossKind kind;
  ServerAddress server;     // the server that was lost (or could not be reached)
  std::string cause;        // for people: "the server closed the connection", "kicked by bob: bye", ...
  std::uint8_t status = 0;  // Disconnected: the DISCONNECT's status (0 when the socket closed); JoinFailed: the reply's
  std::string message;      // Disconnected: the DISCONNECT's words, or why the socket closed
  std::optional<ServerAddress> next;  // with reconnection: the server of the next attempt
  std::chrono::milliseconds delay{0};  // and how long until it
  std::size_t resent = 0;        // channel messages that never left and go out again after the rejoin
  std::size_t possiblyLost = 0;  // channel messages the server's side had not acknowledged at the break
  std::size_t unsent = 0;        // without reconnection: channel messages that never left and never will
  std::optional<Refusal> refusal;  // Unreachable: how the server refused us, when it ended the bring-up so
};

class ChannelSession {
 public:
  struct Settings {
    std::vector<ServerAddress> servers;  // the server, then the fallback servers
    std::string channel;  // empty: the session only connects
    bool reconnect = false;
    // While away, what the program sends waits, up to this many bytes; beyond it Send refuses.
    std::size_t maxAwayBytes = 64 * 1024 * 1024;
    AssemblyLimits assembly;
  };

  enum class State {
    Idle,        // not started
    Connecting,  // connection, key exchange, authentication, registration
    Connected,   // registered, with no channel to join (the settings name none)
    Joining,     // JOIN sent; or, on a private channel, the CMODE that makes it private not answered yet
    Joined,
    Away,        // lost, waiting for the next attempt
    Outside,     // connected but not on the channel: the JOIN failed or we were kicked, without reconnection
    Ended,       // for good: the connection ended without reconnection, or the session gave up, or Stop
  };

  enum class SendOutcome {
    Sent,       // handed to the connection
    Queued,     // away: it goes out once the session is back on the channel; or it waits for the reply to a
                // nickname change, or (a private message) for the server to name the recipient
    NotJoined,  // not on the channel, and without reconnection nothing waits; a private message: not connected
    NotPrivate,  // the channel must be private and is not (Events::SendingHeld said why)
    QueueFull,   // away, and the queue holds as much as it may
    Refused,     // the connection would not take it (too long, or the channel cannot be sent on)
  };

  // What the session tells the program. Every call comes from inside RunOnce().
  class Events {
   public:
    virtual ~Events() = default;
    // A message of the client library, for people.
    virtual void Say(MessageType type, std::string_view text) = 0;
    // The key a server presents (its SILC public-key blob): true to go on.
    virtual bool AcceptServerKey(const ServerAddress& server, ByteView key) = 0;
    // Connection authentication as the server asks: call completion (now) with the method and its data.
    virtual void Authenticate(const ServerAddress& server, AuthMethod requested, AuthMethodCompletion completion,
                              void* context) = 0;
    // The server refused the authentication the program gave.
    virtual void AuthenticationRefused(const ServerAddress& server) = 0;
    // Registered with the server; the JOIN goes out.
    virtual void Connected(const ServerAddress& server, Connection& connection) = 0;
    // On the channel, as the program may use it (private when it must be, as far as it can be). rejoined: not the
    // first time in this session.
    virtual void Joined(ChannelEntry& channel, bool rejoined) = 0;
    // A data message from sender, each fragment too, before it is put together: false drops it.
    virtual bool AdmitData(const ClientEntry& sender, std::uint16_t flags, const SignatureCheck& signature) = 0;
    // A message from another member: a data message once it is whole (fragments put together), any other as it is.
    virtual void Message(const ClientEntry& sender, std::uint16_t flags, ByteView message,
                         const SignatureCheck& signature) = 0;
    // A data message in fragments was dropped: a malformed fragment, or one past the size limit (TooLarge).
    virtual void FragmentDropped(const ClientEntry& sender, PartialAssembler::Outcome outcome) = 0;
    // A notification from the server, after the session has taken what it needs from it.
    virtual void Notify(const Notification& notification) = 0;
    // A command could not be sent (status says why).
    virtual void CommandFailed(std::uint8_t command, std::uint8_t status) = 0;
    // The reply to a command, the session's JOIN and CMODE among them, after the session has taken it.
    virtual void CommandReplied(bool success, const CommandReply& reply) = 0;
    // Messages are held back because the channel must be private and is not; said once, until it is again.
    virtual void SendingHeld(std::string_view why) = 0;
    // The membership ended; with reconnection the session says where and when it tries again.
    virtual void Lost(const Loss& loss) = 0;
    // The session gave up for good, and why (a changed server key, or the end without reconnection).
    virtual void Ended(std::string_view why) = 0;
    // A private message to us, its signature checked as a channel message's.
    virtual void PrivateMessage(const ClientEntry& /*sender*/, std::uint16_t /*flags*/, ByteView /*message*/,
                                const SignatureCheck& /*signature*/) {}
    // A private message given to SendPrivate that was queued did not go out, and why (nobody or more than one
    // client has the nickname, the connection ended, ...).
    virtual void PrivateMessageNotSent(std::string_view /*nickname*/, std::string_view /*why*/) {}
    // ChangeNickname succeeded: this is our nickname now, also for the connections that follow. A refusal comes
    // as the NICK's reply (CommandReplied).
    virtual void NicknameChanged(std::string_view /*nickname*/) {}
  };

  // A session with a client of params and version; nothing happens before Start(). The program gives the client
  // its names and key pair through GetClient().
  ChannelSession(Settings settings, Events& events, const ClientParams* params = nullptr,
                 const char* version = nullptr);
  ~ChannelSession();
  ChannelSession(const ChannelSession&) = delete;
  ChannelSession& operator=(const ChannelSession&) = delete;

  Client& GetClient() { return *client_; }

  // Keeps the channel private with this secret: messages go out and are read only under the channel private key
  // made from it, and the session sets the channel's private-key mode where it may. Only the key is kept (to make
  // it again after a reconnection), never the secret; it is wiped with the session.
  void SetChannelSecret(ByteView secret);

  void Start();
  // One pass: the client library's, then the session's own timers.
  void RunOnce();

  State GetState() const { return state_; }
  bool Private() const { return privateKey_.has_value(); }
  // The server in use, or to be tried next.
  const ServerAddress& Server() const { return servers_.Current(); }
  Connection* GetConnection() const { return connection_; }
  ChannelEntry* Channel() const { return state_ == State::Joined ? channel_ : nullptr; }

  // Sends a message (a MIME entity of any size with the data flag: see Client::SendChannelEntity).
  SendOutcome Send(std::uint16_t flags, Bytes entity);
  // Whether messages may go out on the joined channel now: always on an open channel, on a private one only
  // while it is in private-key mode.
  bool MaySend() const;
  // Bytes yet to go out: the connection's and those waiting while away.
  std::size_t QueuedBytes() const;

  // Sends a private message to the client with this nickname (compared as servers compare nicknames): the member
  // of the channel who has it, else whoever the server names with IDENTIFY, in which case the message waits for
  // the answer (Queued) and PrivateMessageNotSent tells when it cannot go. Private messages keep their order.
  SendOutcome SendPrivate(std::string_view nickname, std::uint16_t flags, Bytes message);
  // Private messages waiting for a recipient to be named or for a nickname change.
  std::size_t WaitingPrivates() const { return privates_.size(); }
  // Asks the server for this nickname with NICK; what is sent until the reply waits for it, as the server drops
  // what comes under the client ID the NICK replaces. False when not connected, a change is already awaited or
  // the command cannot be sent.
  bool ChangeNickname(std::string_view nickname);
  bool NicknamePending() const { return nickCommand_ != 0; }
  // Messages waiting while away, or for a nickname change.
  std::size_t AwayMessages() const { return away_.size(); }
  // The data messages in fragments being put together, and the end of those that waited past the time-out at now
  // (RunOnce ends them at the clock's time).
  const PartialAssembler& Partials() const { return partials_; }
  void ExpireAssemblies(std::chrono::steady_clock::time_point now) { partials_.Expire(now); }

  // What the client library reports of the session's connection, handled as it arrives: a channel message on the
  // channel, and a notification. Public so that a program's tests can feed the session without a server.
  void ChannelMessageArrived(ClientEntry& sender, std::uint16_t flags, ByteView message,
                             const SignatureCheck& signature);
  void NotificationArrived(const Notification& notification);

  // Stops: nothing more is received or reported. The drain writes what the connection had queued; messages that
  // waited while away are counted as unsent.
  std::unique_ptr<OutputDrain> StopAndDrain(std::chrono::milliseconds limit);
  // Messages that waited (while away, for a nickname change, or private ones for their recipient) when the session
  // stopped, and never went out.
  std::size_t UnsentAtStop() const { return unsentAtStop_; }

 private:
  struct Waiting {
    std::uint16_t flags;
    Bytes entity;
  };
  // A private message, waiting for the IDENTIFY that names its recipient or for a nickname change.
  struct WaitingPrivate {
    std::string nickname;
    std::uint16_t flags;
    Bytes message;
    Bytes recipient;              // the recipient's raw client ID, once known
    std::uint16_t identify = 0;   // the IDENTIFY whose reply is awaited
    std::vector<Bytes> named;     // the client IDs its replies named so far
    std::string failure;          // why it cannot go, once known
  };

  static const ClientOperations& Operations();
  static ChannelSession& Of(Client* client);

  void Connect();
  void Join();
  void OnConnected(Connection* conn, ConnectionStatus status);
  void OnCommandReply(bool success, const CommandReply& reply);
  // The JOIN was answered: the channel made private when it must be, then FinishJoin; or, while the CMODE that
  // makes it private is answered, FinishJoin once the reply is in.
  void OnJoined(ChannelEntry& channel);
  void FinishJoin(ChannelEntry& channel);
  void OnDisconnected(Connection* conn, std::uint8_t status, std::string_view message);
  void OnVerifyServerKey(ByteView key, VerifyCompletion completion, void* context);
  // The server refused the name registered with, all its client IDs being in use: connect again at once under
  // another, and say so the first time.
  void RegisterAgain(const Refusal& refusal);
  // With a channel secret: the private key on the joined channel, and the private-key mode set when it lacks it
  // and we may. False while that CMODE is answered.
  bool MakePrivate();
  // The membership is over for cause: with reconnection the next attempt is scheduled (on the next server when
  // unreachable), otherwise the session is Outside (still connected) or Ended.
  void LoseMembership(Loss loss, bool connectionGone);
  void GiveUp(std::string why);
  // Hands what waited while away to the connection, in order.
  void SendAway();
  // The raw client ID of the one channel member who has the nickname; empty when none or several have it.
  Bytes MemberNamed(std::string_view nickname) const;
  // Takes an IDENTIFY reply for a waiting private message; false when it is for none.
  bool OnIdentifyReply(bool success, const CommandReply& reply);
  void OnNickReply(bool success, const CommandReply& reply);
  // Sends the private messages at the front that are ready, in order, and says why those that cannot go did not.
  void SendPrivates();
  // The connection ended: no private message waits any longer, and no nickname change.
  void DropPrivates(std::string_view why);

  Settings settings_;
  Events& events_;
  std::unique_ptr<Client> client_;
  ServerRotation servers_;
  State state_ = State::Idle;
  Connection* connection_ = nullptr;
  ChannelEntry* channel_ = nullptr;
  PartialAssembler partials_;
  std::optional<ChannelSecretKey> privateKey_;  // made from the channel secret, which is never kept
  std::uint16_t joinCommand_ = 0;     // the JOIN whose reply is awaited
  std::uint16_t modeCommand_ = 0;     // the CMODE making the channel private, while its reply is awaited
  bool saidHeld_ = false;             // SendingHeld was said, and sending has not been allowed since
  bool everJoined_ = false;
  bool serverKeyRefused_ = false;     // the program refused the server's key: no attempt follows
  unsigned attempt_ = 0;              // attempts since the session was last on the channel
  unsigned renames_ = 0;              // registrations under another name since the last connection
  bool saidRenamed_ = false;
  std::chrono::steady_clock::time_point nextAttempt_ = std::chrono::steady_clock::time_point::max();
  std::uint16_t nickCommand_ = 0;     // the NICK whose reply is awaited
  std::string nickname_;              // the nickname it asks for
  std::deque<Waiting> away_;
  std::deque<WaitingPrivate> privates_;
  std::size_t awayBytes_ = 0;
  std::size_t unsentAtStop_ = 0;
};

}  // namespace silc::client
