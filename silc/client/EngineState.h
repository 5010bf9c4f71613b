// SPDX-License-Identifier: Apache-2.0
// Everything one client connection knows, behind the calls the engine's facade, the bring-up and the key exchange
// step make; its handlers are split over the Engine*.cpp files by concern (the core, commands, channels, channel
// modes, notifications, name resolution, signatures, the send queue, what was not delivered, liveness).
#pragma once

#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "silc/client/BringUp.h"
#include "silc/client/ChannelKeys.h"
#include "silc/client/ChannelPrivateKeys.h"
#include "silc/client/Engine.h"
#include "silc/client/Entries.h"
#include "silc/client/KeyExchangeStep.h"
#include "silc/keys/PublicKey.h"
#include "silc/wire/Arguments.h"
#include "silc/wire/Command.h"
#include "silc/wire/Ids.h"
#include "silc/wire/Notify.h"
#include "silc/wire/OutputQueue.h"
#include "silc/wire/Packet.h"
#include "silc/wire/PacketReader.h"
#include "silc/wire/PacketSender.h"
#include "silc/wire/Partial.h"

namespace silc::client {

// Where the connection stands; the bring-up's own states are BringUp's.
enum class Phase {
  Idle,      // transport not open yet
  BringUp,   // from the key exchange to registration
  Connected,
  Closed,
};

// Why the engine sent a command, so that its reply goes to the right place.
enum class Purpose { Application, Identify, Info, Nick, Whois, GetKey, Probe };

struct PendingCommand {
  wire::CommandId command;
  Purpose purpose;
  TimePoint deadline;
  std::vector<Bytes> ids;  // WHOIS, GETKEY: the client IDs asked for
};

// Processing suspended until the nicknames of some client IDs are known (or known to be unknowable), and
// until the GETKEY answers for the client IDs in keysFor are in (or timed out).
struct HeldWork {
  std::vector<Bytes> waitingFor;
  std::function<void()> resume;
  std::vector<Bytes> keysFor;
  std::size_t bytes = 0;  // the packet it keeps, counted against EngineSettings::maxHeldInput
};

// A sender's public key as its server gave it. An entry without a key (none obtainable) lasts until expires,
// after which the key is asked for again.
struct SenderKey {
  std::optional<keys::PublicKey> key;
  Bytes fingerprint;
  TimePoint expires = TimePoint::max();
};

// A channel message in the output or written, with what it came from, kept until the server's side acknowledged
// its bytes: when the connection ends, what never left is handed back whole and what was not acknowledged is
// counted (TakeUndelivered).
struct Outgoing {
  ChannelEntry* channel;
  std::uint16_t flags;
  std::variant<Bytes, std::shared_ptr<const Bytes>> source;  // the message, or the entity it is a fragment of
  std::uint64_t end;  // stream position after its last byte
};

// A channel message as it was read on arrival, and whether one of the channel's private keys opened it rather
// than the server's channel key: which of the two the channel takes is decided at the message's turn.
struct ReceivedChannelMessage {
  wire::ChannelMessage message;
  bool underPrivateKey = false;
};

// A channel message waiting behind others: sent whole, or cut into message/partial fragments as it goes.
struct QueuedMessage {
  ChannelEntry* channel;
  std::uint16_t flags;
  std::variant<Bytes, wire::PartialCutter> message;
};

// The raw client ID in the notification argument numbered type, when that holds a client ID payload.
std::optional<Bytes> ClientIdArg(const wire::ArgumentList& args, std::uint8_t type);
// The argument numbered type as a u32 (exactly four bytes), and as an ID payload of idType.
std::optional<std::uint32_t> U32Arg(const wire::ArgumentList& args, std::uint8_t type);
std::optional<wire::Id> IdArg(const wire::ArgumentList& args, std::uint8_t type, wire::IdType idType);

class EngineState {
 public:
  static constexpr std::chrono::seconds kCommandTimeout{40};
  static constexpr std::size_t kMaxPending = 4096;
  // What one piece of held work costs besides the packet it keeps.
  static constexpr std::size_t kHeldWorkCost = 256;
  // Client IDs one WHOIS asks for at most.
  static constexpr std::size_t kMaxAsked = 250;
  static constexpr std::chrono::seconds kNoKeyRetry{60};
  static constexpr std::size_t kQueueLowWater = 128 * 1024;  // output bytes below which the queue sends more
  static constexpr std::size_t kEverything = std::numeric_limits<std::size_t>::max();  // no output limit
  static constexpr std::chrono::seconds kLongestSettle{30};  // the longest wait after joins, however many follow

  EngineState(const Events& events, EngineSettings settings);

  // The transport, as the shell drives it (see Engine).
  void Start(TimePoint now);
  void Receive(ByteView data, TimePoint now);
  // False once held work keeps as much input as it may: the shell stops feeding until it drains.
  bool TakesInput() const { return heldBytes_ < settings_.maxHeldInput; }
  void TransportClosed(std::string_view reason);
  void Abandon() { phase_ = Phase::Closed; }
  ByteView Output() const { return out_.Pending(); }
  void Consumed(std::size_t n, TimePoint now);
  std::uint64_t Written() const { return out_.Taken(); }
  bool AwaitingAcknowledgement() const;
  // What the connection had not delivered (EngineUndelivered.cpp): the server's side acknowledged the stream up
  // to position; and, at the end, what never left and how much was written but not acknowledged.
  void Acknowledged(std::uint64_t position);
  Undelivered TakeUndelivered();
  wire::OutputQueue TakeOutput();
  TimePoint NextTimer() const;
  void OnTimer(TimePoint now);
  bool Finished() const { return phase_ == Phase::Closed; }
  bool Connected() const { return phase_ == Phase::Connected; }
  const Refusal* Refused() const { return bringUp_.Refused(); }
  ByteView LocalId() const { return localId_.Raw(); }

  // The application's calls (see Engine and Client).
  std::uint16_t SendApplicationCommand(std::uint8_t command, std::uint16_t ident,
                                       std::span<const CommandArgument> args);
  bool SendChannelMessage(ChannelEntry* channel, std::uint16_t flags, ByteView message);
  bool SendPrivateMessage(ByteView recipient, std::uint16_t flags, ByteView message);
  std::size_t MaxChannelMessage(const ChannelEntry* channel);
  bool SendChannelEntity(ChannelEntry* channel, std::uint16_t flags, Bytes entity);
  std::size_t QueuedBytes() const;
  // Channel private keys and modes (EngineChannelModes.cpp).
  std::uint32_t AddChannelPrivateKey(ChannelEntry* channel, ByteView key);
  bool RemoveChannelPrivateKey(ChannelEntry* channel, std::uint32_t handle);
  bool SetCurrentChannelPrivateKey(ChannelEntry* channel, std::uint32_t handle);
  bool SetChannelPrivateOnly(ChannelEntry* channel, bool on);
  std::uint16_t SetChannelMode(ChannelEntry* channel, std::uint32_t mode);

  // What the bring-up and the key exchange step work with.
  const EngineSettings& Settings() const { return settings_; }
  const Events& GetEvents() const { return events_; }
  TimePoint Now() const { return now_; }
  void Send(wire::PacketType type, ByteView data, std::uint8_t flags = 0);
  Status InstallSendKeys(const DirectionKeys& keys) { return sender_.SetKeys(keys); }
  Status InstallReceiveKeys(const DirectionKeys& keys) { return reader_.SetKeys(keys); }
  // The stream position after the last byte in the output.
  std::uint64_t OutputEnd() const { return out_.Taken() + out_.Size(); }
  // Packets go to the server under this ID, which it stamps on its packets from its first reply on.
  void AddressServer(const wire::Id& server) { serverId_ = server; }
  const wire::Id& ServerId() const { return serverId_; }
  std::uint16_t SendCommand(wire::CommandId command, std::uint16_t ident, std::span<const wire::Argument> args,
                            Purpose purpose, std::vector<Bytes> ids = {});
  // Sends NICK; commands sent meanwhile wait for its reply, which gives the client its new ID (or, for a full
  // nickname, is followed by another NICK with a short suffix).
  void ChangeNickname(std::string_view nickname);
  // Ending the connection: during the bring-up as the connected callback with status, afterwards as the
  // disconnected callback. Either way the engine finishes.
  void Fail(ConnectionStatus status, std::string_view why);
  void EndConnected(std::uint8_t status, std::string_view message);

  // Registered with the client ID client under nickname: from here the engine is connected. The bring-up
  // calls it on NEW_ID; a test feeds a connected engine after it, without a key exchange.
  void Registered(const wire::Id& client, std::string_view nickname);

  // What the engine keeps that a server's input could grow: work held for answers, commands awaiting replies,
  // senders' keys.
  struct Footprint {
    std::size_t heldWork = 0, pendingCommands = 0, senderKeys = 0;
  };
  Footprint Kept() const { return {held_.size(), pending_.size(), senderKeys_.size()}; }

 private:
  // Transport.
  void SendTo(wire::PacketType type, const wire::Id& dst, ByteView data, std::uint8_t flags = 0);
  void Dispatch(const wire::Packet& packet);

  // Commands (EngineCommands.cpp).
  void OnCommandReply(const wire::Packet& packet);
  void OnApplicationReply(const wire::CommandPayload& reply, const wire::CommandStatus& status, ByteView raw);
  void OnJoinReply(const wire::CommandPayload& reply, ByteView raw, CommandReply& out);
  void OnLeaveReply(const wire::CommandPayload& reply, CommandReply& out);
  void OnWhoisReply(const wire::CommandPayload& reply, const wire::CommandStatus& status, PendingCommand& pending,
                    bool last);
  void OnNickReply(const wire::CommandPayload& reply, const wire::CommandStatus& status);
  // True when the reply's status means a full nickname and another NICK went out instead.
  bool AskAnotherNickname(std::uint8_t status);
  void ExpireCommands(TimePoint now);

  // Resolution of unknown client IDs by WHOIS (EngineResolution.cpp).
  bool Known(ByteView id) const;
  // Holds resume until every unknown ID in ids is resolved and no key of keysFor is still being fetched; runs
  // it at once when there is nothing to wait for.
  void WhenKnown(std::vector<Bytes> ids, std::function<void()> resume, std::vector<Bytes> keysFor = {});
  // IDs not asked for yet go into the next WHOIS, which AskUnasked sends at the end of the pass over the input,
  // in as few WHOIS as carry them.
  void AskLater(const std::vector<Bytes>& ids);
  void AskUnasked();
  void AskWhois(std::span<const Bytes> ids);
  void WhoisDone(const PendingCommand& pending);
  void Hold(HeldWork work);
  // True while what arrives must wait behind held work, so that it keeps its order.
  bool BehindHeldWork() const { return !held_.empty() && !resuming_; }
  // Notifications, private messages and channel messages wait behind held work, so that they keep their order.
  void HoldPacket(const wire::Packet& packet);
  // The unknown clients a packet will need named: a joiner, a sender.
  std::vector<Bytes> UnknownClientsOf(const wire::Packet& packet) const;
  void Resolved(const std::vector<Bytes>& ids);
  void MarkUnresolvable(const Bytes& id);

  // Channels (EngineChannels.cpp).
  // Sends message (which may lie in source) and keeps source as what the message came from.
  bool SendChannelMessage(ChannelEntry* channel, std::uint16_t flags, ByteView message,
                          std::variant<Bytes, std::shared_ptr<const Bytes>> source);
  // Whether a message on the channel would reach anyone but us: another member, or a joiner whose JOIN
  // notification waits behind held work.
  bool HasAudience(const ChannelEntry& channel) const;
  // The channel's current key with both IDs, when the channel can be sent on.
  struct Sending {
    wire::ChannelKey& key;
    wire::ChannelId channel;
  };
  std::optional<Sending> SendingOn(const ChannelEntry* channel);
  // The signer of a message with these flags, left empty for an unsigned one. False, and said ("cannot sign the
  // WHAT: no key pair"), when a signed message cannot be signed.
  bool SignerFor(std::uint16_t flags, std::string_view what, std::optional<wire::MessageSigner>& signer);
  void OnChannelMessage(const wire::Packet& packet);
  // In private-key mode, and on a private-only channel, only messages under the channel's private keys count.
  bool TakesOnlyPrivateKeys(const ChannelEntry& channel) const;
  Result<ReceivedChannelMessage> DecryptChannelMessage(const ChannelEntry& channel, ByteView payload,
                                                       const wire::ClientId& sender,
                                                       const wire::ChannelId& channelId);
  void DeliverChannelMessage(ByteView channelId, ByteView senderId, const ReceivedChannelMessage& received);
  void OnPrivateMessage(const wire::Packet& packet);
  void OnChannelKey(const wire::Packet& packet);
  void InstallChannelKey(ChannelEntry& channel, ByteView keyPayload);

  // Entities larger than one channel message, and the messages queued behind them (EngineSendQueue.cpp).
  // The most message bytes one message with these flags carries on channel: a signed one leaves room for its
  // signed payload. 0 when the channel cannot be sent on (or a signed message cannot be signed).
  std::size_t RoomFor(const ChannelEntry* channel, std::uint16_t flags);
  // Sends queued messages while the output holds less than outputBelow bytes; while the channels settle after a
  // join only when asked for kEverything (the output handed over for good).
  void SendQueued(std::size_t outputBelow = kQueueLowWater);
  // Joins across servers: a JOIN notification of a client of another server, seen on arrival, and our own join on a
  // channel with such members, make messages wait settings_.joinSettle from then, but no longer than
  // kLongestSettle after the settling began.
  void NoteJoin(const wire::Packet& packet);
  void SettleIfAcrossServers(const ChannelEntry& channel);
  bool OnAnotherServer(ByteView clientId) const;
  void SettleAfterJoin();
  bool Settling() const { return now_ < settledAt_; }

  // Channel modes (EngineChannelModes.cpp).
  void OnChannelModeReply(const wire::CommandPayload& reply, CommandReply& out);
  void OnChannelModeChange(const wire::NotifyPayload& notify, const wire::Id& dst);

  // Senders' public keys, asked for with GETKEY, and the check of signed messages (EngineSignatures.cpp).
  // Asks for the key of client id unless it is known or already asked for; true while an answer is awaited.
  bool FetchKey(const Bytes& id);
  bool KeyPending(ByteView id) const { return fetchingKeys_.contains(id); }
  void OnGetKeyReply(const wire::CommandPayload& reply, const wire::CommandStatus& status,
                     const PendingCommand& pending);
  void KeyFetched(const Bytes& id, std::optional<keys::PublicKey> key);
  // The client signed off or took another ID: its key is asked for again when needed.
  void ForgetKey(ByteView id) { senderKeys_.erase(Bytes(id.begin(), id.end())); }
  // The check of a message's signature (null: an unsigned message) against the key known for the sender.
  SignatureCheck CheckSignature(ByteView senderId, const wire::MessageSignature* signature) const;

  // Notifications (EngineNotify.cpp).
  void OnNotify(const wire::Packet& packet);
  void OnJoinNotify(const wire::NotifyPayload& notify);
  void OnMemberGone(const wire::NotifyPayload& notify, const wire::Id& dst);
  void OnNickChange(const wire::NotifyPayload& notify);

  // Re-key.
  void StartRekey(TimePoint now);

  // A server that stops answering (EngineLiveness.cpp): input arrived at now; when the next check is due;
  // the check, which probes after a silence and ends the connection when the probe goes unanswered.
  void Heard(TimePoint now);
  TimePoint LivenessTimer() const;
  void CheckLiveness(TimePoint now);

  void Say(MessageType type, std::string_view text) const { events_.Say(type, text); }

  Events events_;
  EngineSettings settings_;
  Phase phase_ = Phase::Idle;
  TimePoint now_{};
  TimePoint rekeyAt_ = TimePoint::max();
  TimePoint lastHeard_{};                       // when input last arrived
  TimePoint probeDeadline_ = TimePoint::max();  // a PING is out: the answer is due by then

  wire::PacketReader reader_;
  wire::PacketSender sender_;
  wire::OutputQueue out_;

  KeyExchangeStep keyExchange_;
  BringUp bringUp_{*this, keyExchange_};
  wire::Id serverId_;
  wire::Id localId_;
  std::optional<wire::ClientId> localClientId_;

  Entries entries_;
  ClientEntry* self_ = nullptr;
  std::map<Bytes, ChannelKeyRing, IdLess> channelKeys_;
  std::map<Bytes, ChannelPrivateKeys, IdLess> privateKeys_;
  std::uint16_t lastIdent_ = 0;
  std::map<std::uint16_t, PendingCommand> pending_;
  bool nickPending_ = false;
  std::string nickAsked_;       // by the NICK in flight, or the last one
  unsigned otherNicknames_ = 0;  // asked for because the nickname was full
  std::vector<std::function<void()>> afterNick_;
  std::set<Bytes, IdLess> resolving_;  // IDs asked for, or about to be, by a WHOIS not yet answered
  std::vector<Bytes> unasked_;           // IDs of resolving_ whose WHOIS is not sent yet
  int whoisInFlight_ = 0;                // WHOIS sent and not answered yet
  std::set<Bytes, IdLess> unresolvable_;
  std::deque<HeldWork> held_;
  std::map<Bytes, int, IdLess> heldJoins_;  // JOIN notifications held, by channel ID
  std::size_t heldBytes_ = 0;
  std::deque<QueuedMessage> queued_;
  TimePoint settleSince_{};  // when the current settling after joins began
  TimePoint settledAt_{};    // queued channel messages wait until then
  std::deque<Outgoing> outgoing_;
  std::uint64_t acknowledged_ = 0;  // stream position up to which the server's side acknowledged the bytes
  std::map<Bytes, SenderKey, IdLess> senderKeys_;
  std::set<Bytes, IdLess> fetchingKeys_;  // IDs asked for by a GETKEY not yet answered
  bool resuming_ = false;
};

}  // namespace silc::client
