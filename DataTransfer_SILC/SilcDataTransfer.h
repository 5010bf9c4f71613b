// SPDX-License-Identifier: Apache-2.0
// The component's one transfer object: configured by the host, used by host objects to send and subscribe
// to chunks, driven by the host's scheduler. It is also the application context of its SILC client.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/InterfaceTable.h"
#include "common/Kestrova.h"
#include "DataTransfer_SILC/ChunkText.h"
#include "DataTransfer_SILC/ChunkTrust.h"
#include "DataTransfer_SILC/ServerAddress.h"
#include "silc/client/Client.h"
#include "silc/client/PartialAssembler.h"
#include "silc/core/Bytes.h"
#include "silc/core/Secret.h"

namespace Kestrova {

class SilcDataTransfer final : public ImplementsInterfaces<SilcDataTransfer, KIAcceptConfiguration1,
                                                           KIDataTransfer1, KIScheduledObject> {
 public:
  static constexpr InterfaceTable<SilcDataTransfer, 4> kInterfaces{
      " ## NAME ## [.\\DataTransfer_SILC]",
      {{{KIAcceptConfiguration1::kId, &CastTo<SilcDataTransfer, KIAcceptConfiguration1>},
        {KIAcceptConfiguration1::kIdAlternate, &CastTo<SilcDataTransfer, KIAcceptConfiguration1>},
        {KIDataTransfer1::kId, &CastTo<SilcDataTransfer, KIDataTransfer1>},
        {KIScheduledObject::kId, &CastTo<SilcDataTransfer, KIScheduledObject>}}}};

  // The server starts as the installation's default server.
  SilcDataTransfer();
  ~SilcDataTransfer();
  SilcDataTransfer(const SilcDataTransfer&) = delete;
  SilcDataTransfer& operator=(const SilcDataTransfer&) = delete;

  // KIAcceptConfiguration1: takes "server", "channel", "sign", "trusted-keys", "channel-secret" and
  // "server-passphrase" from the node's children of those names; false, with a line on standard error, for an
  // empty channel secret or server passphrase.
  bool Configure(KIXMLNode1* configuration) override;

  // KIDataTransfer1
  void Send(KIXMLNode1* node) override;
  void Subscribe(KIChunkReceiver* receiver, const KUID& id) override;

  // KIScheduledObject
  float RunStep() override;
  float GetProgress() override;
  bool IsRunning(std::uint64_t unused) override;
  void Stop() override;
  std::int32_t GetSchedulingHintA() override { return 1; }
  std::int32_t GetSchedulingHintB() override { return 0; }
  const char* GetDisplayName() override { return "DataTransfer::SILC"; }

  // Session state, read and written by the session code and the client callbacks.
  bool started = false;   // the bring-up is done; from then on the scheduling calls only run the client
  bool ended = false;     // the server closed the connection or the connection protocol failed
  bool stopped = false;   // Stop was called: the client is never run again and nothing is sent
  bool inPass = false;    // inside a pass of the client's scheduler, where the client must not be released
  bool keyWarningGiven = false;  // the warning about a private key file open to others was written
  bool channelRefused = false;   // the last channel setting was too long: no bring-up until one fits
  bool keysRefused = false;      // the key pair in the key directory did not load: no bring-up any more
  float progress = 0.0f;  // 0.0 not connected, 0.5 connected and JOIN sent, 1.0 joined, -1.0 attempt failed
  silc::client::Client* client = nullptr;  // made at the bring-up, released once stopped
  silc::client::Connection* connection = nullptr;
  silc::client::ChannelEntry* joinedChannel = nullptr;
  silc::Bytes clientIdPayload;  // own client ID as an ID payload, made at the first connection
  std::string server;           // host name or address of the server, with an optional ":port"
  std::string channelName;      // the channel to join; the default name is made at the bring-up
  std::string ownClientId;      // text form of the own client ID
  std::optional<PlaceholderMaps> placeholders;  // the rewritings for the ownClientId they were made for
  std::string keyDirectory;     // the host's key directory, taken at the bring-up
  ServerAddress serverAddress{};  // the server as the bring-up read it from `server`
  std::multimap<KUID, KIChunkReceiver*> subscribers;  // receivers by chunk kind, in subscription order
  silc::client::PartialAssembler partials;  // chunks arriving as fragments, by sender
  std::string sign;                  // "yes": every chunk goes out signed, with the key pair's public key
  std::string trustedKeysDirectory;  // when set, chunks are accepted only from the keys in it
  std::optional<TrustedKeys> trustedKeys;  // read from trustedKeysDirectory when the session starts
  RefusalReport refusals;
  bool privateChannel = false;  // a channel secret was configured: chunks travel only under its private key
  std::string channelSecret;    // until the private key is made from it at the join, then wiped
  std::uint16_t modeCommand = 0;  // the CMODE that sets the private-key mode, while its reply is awaited
  silc::Secret serverPassphrase;  // for a server that asks for one; wiped once the server's question is answered
  std::optional<silc::client::AuthMethod> authenticatedWith;  // what the server's question was answered with
  bool saidNotPrivate = false;    // the line that chunks are held back from a channel that is not private
  // After Stop: what the session had queued still goes out, in the RunStep calls that follow.
  std::unique_ptr<silc::client::OutputDrain> drain;
  std::size_t chunksNotSent = 0;  // chunks the server never got because Stop's drain gave up
  std::chrono::seconds stopDrainLimit{30};  // how long Stop's drain may take before it gives them up

  static constexpr std::uint16_t kSignedFlag = 0x0020;
  static constexpr std::uint16_t kDataFlag = 0x0080;

  // A channel message from another instance. A data message, signed or not, is a chunk (or a fragment of one)
  // for the subscribers unless JudgeChunk refuses it: then it is dropped, said once per sender and reason. A
  // signed chat line is echoed as "[SIGNED] <nick> text" when its signature verifies, otherwise as "<nick> text"
  // with the reason on standard error; any other message is echoed as "<nick> text".
  void HandleChannelMessage(std::string_view senderNickname, silc::ByteView senderId, std::uint16_t flags,
                            silc::ByteView message, const silc::client::SignatureCheck& signature);
  // A data message that was accepted: delivered as a chunk when it is one (or completes one); a chunk larger than
  // the largest chunk accepted is dropped, said once per sender.
  void HandleDataMessage(std::string_view senderNickname, silc::ByteView senderId, silc::ByteView message);
  // A member left the channel or the network: its unfinished chunks end.
  void OnMemberGone(silc::ByteView clientId);
  // Ends the assemblies of chunks whose fragments stopped coming.
  void ExpireAssemblies();
  // Parses the chunk text, turns the own identity back into the placeholder and calls every receiver
  // subscribed to the chunk's "id", in subscription order. Text that is no chunk with a valid id is dropped.
  void DeliverChunkText(std::string_view text);
  // The placeholder's rewritings for ownClientId, made again only when it changed.
  const PlaceholderMaps& Placeholders();

  // The session's events, from the client callbacks.
  void OnConnected(silc::client::Connection* conn, silc::client::ConnectionStatus status);
  void OnCommandReply(const silc::client::CommandReply& reply);
  void OnDisconnected(std::uint8_t status, std::string_view message);
  void OnFailure(silc::client::FailureKind kind);

  // Connection authentication as the server asks for it: none; a signature made with this instance's key pair;
  // or the server passphrase, when one is configured (otherwise a line says that it is needed and the connection
  // fails). The passphrase is wiped once the question is answered: it is needed once per session.
  void AnswerAuthentication(silc::client::AuthMethod requested, silc::client::AuthMethodCompletion completion,
                            void* context);
  // After the server refused the authentication: a line that says with what, and what to do.
  void SayAuthenticationRefused() const;

  // With a channel secret, at the join: makes the private key and wipes the secret, keeps the channel to it, and
  // sets the channel's private-key mode when it lacks it and this instance may set it. False while that
  // command's reply is awaited.
  bool UsePrivateKey();
  // Whether chunks may go out on the joined channel: always without a channel secret; with one, only while the
  // channel is in private-key mode (saying once when it is not).
  bool ChannelIsPrivateEnough();
  // The joined channel's mode changed: with a channel secret, a private-key mode cleared is said at once (the
  // client library drops what had not left yet), not only at the next Send.
  void OnChannelModeChange();
  void ForgetChannelSecret();

 private:
  // Takes a configured channel name, or refuses one longer than a SILC channel name may be.
  void TakeChannelSetting(std::string_view name);
  // Brings the session up once; false when that failed and the next RunStep should try again.
  bool BringUp();
  // Creates the client with its names and key pair and starts the connection to `server`.
  bool StartClient();
  // The key pair from the host's key directory, made there when it cannot be loaded.
  bool LoadKeys();
  bool Connect();
  // One pass of the client's scheduler, once the session is up and until it is stopped.
  void RunSchedulerPass();
  // After Stop, one step of the drain; what RunStep then reports.
  float StepDrain();
  // After Stop, outside a pass: releases the client with its connection and channel entry.
  void ReleaseStoppedClient();
  // Whether the channel is private, when chunks are kept to a private channel; saying once why not.
  bool KeptPrivate(std::string_view why);
  void HandleSignedLine(std::string_view nickname, std::string_view text,
                        const silc::client::SignatureCheck& signature);
  void DeliverTo(const KUID& id, KIXMLNode1* chunk);
  bool IsSubscribed(const KUID& id, KIChunkReceiver* receiver) const;
};

}  // namespace Kestrova
