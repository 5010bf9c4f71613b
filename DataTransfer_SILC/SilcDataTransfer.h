// SPDX-License-Identifier: Apache-2.0
// The component's one transfer object: configured by the host, used by host objects to send and subscribe
// to chunks, driven by the host's scheduler. Its SILC session keeps it on its channel.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/InterfaceTable.h"
#include "common/Kestrova.h"
#include "DataTransfer_SILC/ChunkText.h"
#include "DataTransfer_SILC/ChunkTrust.h"
#include "silc/client/ServerAddress.h"
#include "silc/client/ChannelSession.h"
#include "silc/client/Client.h"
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

  // KIAcceptConfiguration1: takes "server", "channel", "nickname", "sign", "trusted-keys", "channel-secret",
  // "server-passphrase", "reconnect" and "fallback-servers" from the node's children of those names; false, with
  // a line on standard error, for an empty channel secret or server passphrase, a bad fallback server or a
  // nickname servers would refuse.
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

  // Session state, read and written by the session code and the session's events.
  bool started = false;   // the bring-up is done; from then on the scheduling calls only run the session
  bool ended = false;     // the session ended: the connection closed or failed, and it is not made again
  bool stopped = false;   // Stop was called: the session is never run again and nothing is sent
  bool inPass = false;    // inside a pass of the session, where it must not be released
  bool keyWarningGiven = false;  // the warning about a private key file open to others was written
  bool channelRefused = false;   // the last channel setting was too long: no bring-up until one fits
  bool keysRefused = false;      // the key pair in the key directory did not load: no bring-up any more
  // 0.0 not connected, 0.5 connected and JOIN sent (or away, to come back), 1.0 joined, -1.0 attempt failed
  float progress = 0.0f;
  std::unique_ptr<silc::client::ChannelSession> session;  // made at the bring-up, released once stopped
  silc::client::Client* client = nullptr;                  // the session's client
  silc::client::Connection* connection = nullptr;          // while connected
  silc::client::ChannelEntry* joinedChannel = nullptr;     // while on the channel
  silc::Bytes clientIdPayload;  // own client ID as an ID payload, made at each connection
  std::string server;           // host name or address of the server, with an optional ":port"
  std::vector<std::string> fallbackServers;  // written like `server`, tried in turn after it
  bool reconnect = false;       // "reconnect" is "yes": the session comes back after any loss
  std::string channelName;      // the channel to join; the default name is made at the bring-up
  std::string ownNickname;      // "nickname": the name to register with; empty: the user name
  std::string ownClientId;      // text form of the own client ID
  std::optional<PlaceholderMaps> placeholders;  // the rewritings for the ownClientId they were made for
  std::string keyDirectory;     // the host's key directory, taken at the bring-up
  std::multimap<KUID, KIChunkReceiver*> subscribers;  // receivers by chunk kind, in subscription order
  std::string sign;                  // "yes": every chunk goes out signed, with the key pair's public key
  std::string trustedKeysDirectory;  // when set, chunks are accepted only from the keys in it
  std::optional<TrustedKeys> trustedKeys;  // read from trustedKeysDirectory when the session starts
  RefusalReport refusals;
  bool privateChannel = false;  // a channel secret was configured: chunks travel only under its private key
  std::string channelSecret;    // until the session makes the private key from it at the bring-up, then wiped
  silc::Secret serverPassphrase;  // for a server that asks for one; wiped once the server's question is answered
  std::optional<silc::client::AuthMethod> authenticatedWith;  // what the server's question was answered with
  bool saidNoPrivateKey = false;  // the line that no private key could be made for the channel secret
  // After Stop: what the session had queued still goes out, in the RunStep calls that follow.
  std::unique_ptr<silc::client::OutputDrain> drain;
  std::size_t chunksNotSent = 0;  // chunks that never reached the server: lost with a connection, or at Stop
  std::chrono::seconds stopDrainLimit{30};  // how long Stop's drain may take before it gives them up

  static constexpr std::uint16_t kSignedFlag = 0x0020;
  static constexpr std::uint16_t kDataFlag = 0x0080;

  // Whether a data message from sender, each fragment of one too, is accepted as (part of) a chunk; a refusal is
  // said once per sender and reason.
  bool AdmitChunk(std::string_view senderNickname, std::uint16_t flags, const silc::client::SignatureCheck& signature);
  // A message from another instance, a data message once whole: a chunk for the subscribers (a chunk larger than
  // the largest chunk accepted is dropped, said once per sender). A signed chat line is echoed as
  // "[SIGNED] <nick> text" when its signature verifies, otherwise as "<nick> text" with the reason on standard
  // error; any other message is echoed as "<nick> text".
  void HandleMessage(std::string_view senderNickname, std::uint16_t flags, silc::ByteView message,
                     const silc::client::SignatureCheck& signature);
  // Parses the chunk text, turns the own identity back into the placeholder and calls every receiver
  // subscribed to the chunk's "id", in subscription order. Text that is no chunk with a valid id is dropped.
  void DeliverChunkText(std::string_view text);
  // The placeholder's rewritings for ownClientId, made again only when it changed.
  const PlaceholderMaps& Placeholders();

  // Connection authentication as the server asks for it: none; a signature made with this instance's key pair;
  // or the server passphrase, when one is configured (otherwise a line says that it is needed and the connection
  // fails). The passphrase is wiped once the question is answered: it is needed once per session, unless the
  // session reconnects, which keeps it until Stop.
  void AnswerAuthentication(silc::client::AuthMethod requested, silc::client::AuthMethodCompletion completion,
                            void* context);
  // After the server refused the authentication: a line that says with what, and what to do.
  void SayAuthenticationRefused() const;
  void ForgetChannelSecret();
  // The session for the settings as configured, not started: the bring-up's, or a test's.
  void MakeSession();

 private:
  // Takes a configured channel name, or refuses one longer than a SILC channel name may be.
  void TakeChannelSetting(std::string_view name);
  // Brings the session up once; false when that failed and the next RunStep should try again.
  bool BringUp();
  // Makes the session, gives its client the user's names and the key pair, and starts it.
  bool StartSession();
  // The key pair from the host's key directory, made there when it cannot be loaded.
  bool LoadKeys();
  // One pass of the session, once it is up and until it is stopped.
  void RunSchedulerPass();
  // After Stop, one step of the drain; what RunStep then reports.
  float StepDrain();
  // After Stop, outside a pass: releases the session with its client, connection and channel entry.
  void ReleaseStoppedSession();
  void HandleSignedLine(std::string_view nickname, std::string_view text,
                        const silc::client::SignatureCheck& signature);
  void DeliverTo(const KUID& id, KIXMLNode1* chunk);
  bool IsSubscribed(const KUID& id, KIChunkReceiver* receiver) const;

  std::unique_ptr<silc::client::ChannelSession::Events> events_;
};

}  // namespace Kestrova
