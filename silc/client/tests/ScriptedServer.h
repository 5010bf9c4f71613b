// SPDX-License-Identifier: Apache-2.0
// An in-memory SILC server for the client engine's tests: the key exchange responder, authentication,
// registration and the commands a client needs, answered from a script the test can change. Bytes go in with
// Receive() and come out of TakeOutput(); the test can also push any packet it likes.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "silc/keys/KeyPair.h"
#include "silc/ske/Rekey.h"
#include "silc/ske/Responder.h"
#include "silc/wire/ChannelMessage.h"
#include "silc/wire/Command.h"
#include "silc/wire/Notify.h"
#include "silc/wire/PacketReader.h"
#include "silc/wire/PacketSender.h"

namespace silc::client::testing {

// A key pair made once per test process (RSA generation is slow).
const keys::KeyPair& ServerKeyPair();
const keys::KeyPair& ClientKeyPair();
// The key pair of another member, and one that belongs to nobody on the channel.
const keys::KeyPair& MemberKeyPair();
const keys::KeyPair& StrangerKeyPair();

struct KnownClient {
  std::string nickname, username, realname;
};

class ScriptedServer {
 public:
  ScriptedServer();

  void Receive(ByteView bytes);
  Bytes TakeOutput();

  // The script.
  bool answerAuthRequest = true;
  std::uint16_t authMethod = 0;  // the method its answer to the authentication request names
  bool acceptAuth = true;
  bool answerNewClient = true;
  ske::Proposal supported;
  bool pfs = false;                        // demand new Diffie-Hellman values at every re-key
  std::map<Bytes, KnownClient> directory;  // what WHOIS answers, by raw client ID
  bool answerWhois = true;                 // false: WHOIS queries wait for AnswerHeldWhois()
  bool answerPing = false;
  bool silent = false;                     // true: everything the client sends is swallowed unanswered
  bool answerRekey = true;                 // false: a re-key the client starts is taken, then nothing more
  std::vector<Bytes> channelMembers;       // members besides the joiner
  std::map<Bytes, Bytes> publicKeys;       // what GETKEY answers, by raw client ID: a Public Key Payload's key
  bool answerGetKey = true;
  // A member besides the joiner whom WHOIS can name.
  void AddMember(const wire::ClientId& id, const std::string& nickname);

  // What the client sent (after the key exchange), in order.
  std::vector<wire::Packet> received;
  std::vector<wire::CommandPayload> Commands(wire::CommandId command) const;
  const wire::Packet* Last(wire::PacketType type) const;
  std::string failure;  // why the server's side broke, if it did

  // Pushes to the client.
  void Send(wire::PacketType type, const wire::Id& dst, ByteView data, const wire::Id* src = nullptr);
  void SendNotify(wire::NotifyType type, std::vector<wire::Argument> args, const wire::Id& dst);
  void SendReply(wire::CommandId command, std::uint16_t ident, std::uint8_t status,
                 std::vector<wire::Argument> args, std::uint8_t error = 0);
  // Answers the WHOIS queries that waited while answerWhois was false.
  void AnswerHeldWhois();
  // A new channel key, sent as a CHANNEL_KEY packet; the previous one is kept in oldKeys.
  void RekeyChannel();
  // A channel message as the server relays it from another member, under the current or an older key; signed
  // with signer when given.
  void RelayMessage(const wire::ClientId& from, std::uint16_t flags, std::string_view text, int keyAge = 0,
                    const wire::MessageSigner* signer = nullptr);
  // The same under a key of the test's, such as a channel private key.
  void RelayMessageUnder(wire::ChannelKey& key, const wire::ClientId& from, std::uint16_t flags,
                         std::string_view text, const wire::MessageSigner* signer = nullptr);
  // Starts a re-key of the session from the server's side.
  void StartRekey();
  int rekeysDone = 0;
  // Decrypts a channel message the client sent, with the current channel key.
  Result<wire::ChannelMessage> OpenMessage(const wire::Packet& packet);

  const ske::Session& KeyExchange() const { return *session_; }

  const wire::Id serverId;
  const wire::Id channelId;
  wire::Id clientId;
  std::string channelName = "chat";
  std::string version = "SILC-1.2-1.2.0 scripted";

 private:
  void Dispatch(const wire::Packet& packet);
  void OnKeyExchange(const wire::Packet& packet);
  void OnRekey(const wire::Packet& packet);
  bool Apply(const ske::Step& step);
  void OnCommand(const wire::Packet& packet);
  void OnJoin(const wire::CommandPayload& command);
  void OnWhois(const wire::CommandPayload& command);
  void OnGetKey(const wire::CommandPayload& command);
  std::vector<Bytes> heldWhois_;  // command payloads
  Bytes ChannelKeyPayload() const;

  std::optional<ske::Responder> responder_;
  std::optional<ske::Session> session_;
  std::unique_ptr<ske::RekeyMachine> rekey_;
  bool keyed_ = false;
  wire::PacketReader reader_;
  wire::PacketSender sender_;
  Bytes out_;
  struct Key {
    Bytes raw;
    wire::ChannelKey key;
  };
  std::vector<Key> keys_;  // newest last
};

// A client ID given by the server at 127.0.0.serverHost (this scripted server is 127.0.0.1).
wire::ClientId MakeClientId(std::uint8_t tag, std::uint8_t serverHost = 1);

}  // namespace silc::client::testing
