// SPDX-License-Identifier: Apache-2.0
// The SILC client library: a conferencing client that talks to one or more SILC servers.
//
// The application creates a Client from a table of fifteen callbacks, fills in the user's names, gives it a key
// pair, connects, and then calls RunOnce() as often as it likes: every network event and every timer is served
// inside such a pass, which never waits, and every callback runs inside it. The library never prints; its own
// messages reach the application through the say callback.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "silc/core/Bytes.h"
#include "silc/core/Secret.h"
#include "silc/keys/KeyPairStore.h"
#include "silc/wire/Modes.h"

namespace silc::client {

class Client;
class Connection;
class ClientImpl;
class OutputDrain;

// Who another member of the network is, as far as this client knows. Owned by the connection; the pointer stays
// valid until the connection is closed.
struct ClientEntry {
  Bytes id;              // raw client ID (16 bytes)
  std::string nickname;  // without the "@server" suffix; empty until the server told us
  std::string username;  // "user@host" as the server reports it
  std::string realname;
};

struct ChannelMember {
  ClientEntry* client = nullptr;
  std::uint32_t mode = 0;
};

using wire::kChannelModePrivateKey;
using wire::kMemberModeFounder;
using wire::kMemberModeOperator;

// A joined channel. Owned by the connection; the pointer stays valid until the connection is closed, also after
// the channel is left, so a handle kept by the application never dangles.
struct ChannelEntry {
  std::string name;
  Bytes id;  // raw channel ID (8 bytes)
  std::uint32_t mode = 0;
  std::string cipher;  // channel cipher, e.g. "aes-256-cbc"
  std::string hmac;    // channel HMAC, "hmac-sha1-96"
  std::vector<ChannelMember> members;
  bool joined = false;
};

// What the check of a message's signature found. The sender's key is the one its server holds for the sender's
// client ID (asked for with GETKEY, then kept until the client signs off or changes ID); a key the message
// carries must be that same key.
enum class SignatureStatus {
  Unsigned,  // the message has no signed flag
  Verified,  // the signature is the sender's
  Failed,    // the signature does not verify, or the carried key is not the sender's
  NoKey,     // the sender's key could not be obtained (no such key, no answer in time)
};

struct SignatureCheck {
  SignatureStatus status = SignatureStatus::Unsigned;
  ByteView signerKey;    // Verified: the sender's SILC public key blob
  ByteView fingerprint;  // Verified: SHA-1 over signerKey
};

// What a connection that ended had not delivered (Client::TakeUndelivered).
struct UndeliveredMessage {
  ChannelEntry* channel;
  std::uint16_t flags;
  Bytes message;  // a whole message, or a whole entity that was (being) sent in fragments
};
struct Undelivered {
  std::vector<UndeliveredMessage> unsent;  // never left this client, in the order they were sent
  std::size_t possiblyLost = 0;  // written out, but not acknowledged by the server's side when the connection ended
};

// How a server ended a bring-up with DISCONNECT.
struct Refusal {
  bool registration = false;  // it refused NEW_CLIENT, not the connection or its authentication
  std::uint8_t status = 0;    // the DISCONNECT's status
  std::string message;        // its words, when it gave more than one byte
  std::string nickname;       // registration: the name registered with (the user name when NEW_CLIENT gave none)

  // "Bad nickname", followed by the words after a colon when there are any.
  std::string Reason() const;
  // "the server refused the registration: Bad nickname", for people.
  std::string Text() const;
  // The registration was refused because every client ID of the name registered with is in use: a client ID
  // leaves one byte to tell the clients of one nickname apart, so a server holds at most 256 of them (and silcd
  // keeps the IDs of departed clients for minutes).
  bool NicknameFull() const;
};

// Kinds of messages the say callback carries.
enum class MessageType { Info, Warning, Error, Audit };

// The outcome of a connection attempt. 0 and 1 mean connected; every other value is a failure.
enum class ConnectionStatus : int {
  Success = 0,
  SuccessResume = 1,
  Error = 2,             // refused, unreachable, name look-up failed, I/O error
  ErrorKeyExchange = 3,  // the key exchange failed (see the failure callback for its status)
  ErrorAuth = 4,         // connection authentication failed
  ErrorTimeout = 5,      // connect, key exchange or registration took too long
  ErrorProtocol = 6,     // the server sent something malformed or closed during bring-up
};

// Which protocol step failed, for the failure callback.
enum class FailureKind { KeyExchange, Authentication };

// Connection authentication methods (their protocol numbers).
enum class AuthMethod : std::uint16_t { None = 0, Passphrase = 1, PublicKey = 2 };

// Who presents a public key to verify.
enum class PeerType { Server, Client };

// One numbered command argument; data is borrowed for the call.
struct CommandArgument {
  std::uint8_t type;
  ByteView data;
};

// A notification from the server, decoded. Pointers are null when the notification does not carry them.
struct Notification {
  // 0 none, 2 join, 3 leave, 4 signoff, 6 nick change, 7 channel mode, 9 MOTD, 12 kicked, ...
  std::uint16_t type = 0;
  std::string_view text;  // none, MOTD: the text; signoff, kicked: the message; nick change: the old nickname
  // join, leave, signoff, kicked: the client concerned; nick change: the client under its new ID and nickname
  // (another client: our own change is the NICK reply); channel mode: who set it
  ClientEntry* client = nullptr;
  ChannelEntry* channel = nullptr;
  ClientEntry* kicker = nullptr;
};

// A decoded command reply. For JOIN, channelName and channel are set (the channel entry to send on); for WHOIS,
// IDENTIFY and NICK, client is set. arguments holds every reply argument as it arrived.
struct CommandReply {
  std::uint8_t command = 0;
  std::uint8_t status = 0;
  std::uint8_t error = 0;
  std::uint16_t ident = 0;
  std::string_view channelName;
  ChannelEntry* channel = nullptr;
  ClientEntry* client = nullptr;
  std::vector<CommandArgument> arguments;
};

// Completions for the questions the library asks. The application may call them before its callback returns, or
// later while the connection is still open; until then the connection waits.
using AuthMethodCompletion = void (*)(bool success, AuthMethod method, ByteView authData, void* context);
using VerifyCompletion = void (*)(bool accepted, void* context);
using PassphraseCompletion = void (*)(ByteView passphrase, void* context);

// The application's callbacks, in this order. Any entry may be null.
struct ClientOperations {
  // 1. A message of the library itself, for a person to read.
  void (*say)(Client* client, Connection* conn, MessageType type, std::string_view text);
  // 2. A channel message. flags: 0x0020 signed, 0x0080 data, ... A signed message arrives with 0x0020 set once
  //    its signature was checked (messages keep their order while the sender's key is asked for); signature
  //    says what the check found, and its views last for the call. A data message from a member the server could
  //    not name arrives with an empty nickname; other messages from such a member are dropped.
  void (*channelMessage)(Client* client, Connection* conn, ClientEntry* sender, ChannelEntry* channel,
                         std::uint16_t flags, ByteView message, const SignatureCheck& signature);
  // 3. A private message, its signature checked as a channel message's.
  void (*privateMessage)(Client* client, Connection* conn, ClientEntry* sender, std::uint16_t flags,
                         ByteView message, const SignatureCheck& signature);
  // 4. A notification from the server.
  void (*notify)(Client* client, Connection* conn, const Notification& notification);
  // 5. A command was sent (success true) or could not be sent.
  void (*command)(Client* client, Connection* conn, bool success, std::uint8_t command, std::uint8_t status);
  // 6. The reply to a command.
  void (*commandReply)(Client* client, Connection* conn, bool success, const CommandReply& reply);
  // 7. The outcome of ConnectToServer.
  void (*connected)(Client* client, Connection* conn, ConnectionStatus status);
  // 8. An established connection ended: DISCONNECT from the server (its status and message), or the socket closed.
  void (*disconnected)(Client* client, Connection* conn, std::uint8_t status, std::string_view message);
  // 9. Which connection authentication to use for host:port; requested is the method the server asked for (none
  //    when it did not answer the question in time). Answering the public-key method makes the library sign
  //    with the client's key pair; the passphrase method without data asks for it (11). Default when null: none.
  void (*getAuthMethod)(Client* client, Connection* conn, std::string_view host, std::uint16_t port,
                        AuthMethod requested, AuthMethodCompletion completion, void* context);
  // 10. Accept the public key a peer presents (key is the SILC public-key blob). Default when null: accept.
  void (*verifyPublicKey)(Client* client, Connection* conn, PeerType peer, ByteView key, std::uint16_t keyType,
                          VerifyCompletion completion, void* context);
  // 11. A passphrase is needed (passphrase authentication without data).
  void (*askPassphrase)(Client* client, Connection* conn, PassphraseCompletion completion, void* context);
  // 12. A protocol failed while connecting; status is the key exchange or authentication status.
  void (*failure)(Client* client, Connection* conn, FailureKind kind, std::uint32_t status);
  // 13. Another client asks for key agreement; return whether to go on (nothing more is done either way).
  bool (*keyAgreement)(Client* client, Connection* conn, ClientEntry* from, std::string_view host,
                       std::uint16_t port);
  // 14. Another client offers a file transfer.
  void (*fileTransfer)(Client* client, Connection* conn, ClientEntry* from, std::uint32_t session);
  // 15. The connection was detached; data is the detachment data.
  void (*detach)(Client* client, Connection* conn, ByteView data);
};

// Tuning for a client; the defaults are what real clients use.
struct ClientParams {
  unsigned connectTimeoutSeconds = 30;
  unsigned keyExchangeTimeoutSeconds = 30;  // key exchange, authentication and registration together
  // How often the client renews the session keys (the server may start re-keys of its own as well). The
  // server then has 30 s to answer, from when the client's re-key packet went out, however much was queued before.
  unsigned rekeySeconds = 3600;
  // A connected server that sends nothing for this long is asked with PING; one that then stays silent for
  // probeAnswerSeconds more is given up (the disconnected callback says so).
  unsigned probeAfterSilenceSeconds = 60;
  unsigned probeAnswerSeconds = 30;
  std::string nickname;  // empty: the server uses the user name
};

// The key a secret shared by the members of a channel makes, as deployed clients make it (aes-256-cbc with
// hmac-sha1-96): what a program keeps, instead of the secret, to add the same private key again on a later
// connection. Wiped with the object.
class ChannelSecretKey {
 public:
  static ChannelSecretKey FromSecret(ByteView secret);
  ByteView Key() const { return key_.View(); }

 private:
  explicit ChannelSecretKey(Secret key) : key_(std::move(key)) {}
  Secret key_;
};

// Library start-up: true when the library is ready for use.
bool LibraryInit();

class Client {
 public:
  // params and version may be null (library defaults); version is the text the key exchange announces.
  // application is handed back by Application(). One thread at a time may use a client.
  static std::unique_ptr<Client> Create(const ClientOperations& ops, const ClientParams* params, void* application,
                                        const char* version = nullptr);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void* Application() const;

  void SetUserName(std::string name);
  void SetHostName(std::string name);
  void SetRealName(std::string name);
  void SetNickname(std::string name);
  // After a server refused the registration for a full nickname: the connections made from now on register under
  // another name, given in NEW_CLIENT itself (which servers read also when they otherwise take the nickname by
  // NICK after registering): the nickname when one is set and it was not the name refused, otherwise the nickname
  // (or the user name) with a short random suffix. Returns that name.
  std::string RegisterUnderAnotherName(const Refusal& refusal);

  // True when the client can be used: user name and host name are set (filled from the system when empty).
  bool Init();

  // Key pair. Load reads both files (the private one with the passphrase); Create makes an RSA pair
  // (pkcs empty: "rsa"; bits 0: 2048; identifier empty: built from the user's names), saves both files (the
  // private one owner-only, written to a temporary file and renamed) and keeps it. Both return false on failure
  // and say why through the say callback.
  bool LoadKeyPair(const std::string& publicPath, const std::string& privatePath, std::string_view passphrase);
  bool CreateKeyPair(std::string_view pkcs, unsigned bits, const std::string& publicPath,
                     const std::string& privatePath, std::string_view identifier, std::string_view passphrase);
  // Loads the pair from both files, or makes one there (bits 0: 2048, owned by the user's names) only when
  // neither file exists: a pair that does not load is never replaced. Says nothing; the caller reports the
  // failure, which names the file and its fault, and the notes (a new pair, a private key open to others).
  keys::KeyFileResult<keys::KeyPairNotes> LoadOrCreateKeyPair(const std::string& publicPath,
                                                              const std::string& privatePath,
                                                              std::string_view passphrase, unsigned bits = 0);
  bool HasKeyPair() const;

  // Starts a non-blocking connection; the outcome arrives as the connected callback (or failure, then
  // connected). host is a name, an IPv4 or an IPv6 address. context is handed back by Connection::Context().
  Connection* ConnectToServer(std::string_view host, std::uint16_t port, void* context);

  // Serves what is ready on the sockets and the timers that are due, once, without waiting.
  void RunOnce();

  // Sends a command; ident 0 takes the next value of the connection's counter. Returns the ident used, 0 when
  // the connection cannot send.
  std::uint16_t SendCommand(Connection* conn, std::uint8_t command, std::uint16_t ident,
                            std::initializer_list<CommandArgument> arguments);
  std::uint16_t SendCommand(Connection* conn, std::uint8_t command, std::uint16_t ident,
                            const std::vector<CommandArgument>& arguments);

  // Sends a channel message with the channel key. With the signed flag (0x0020) the message is signed with the
  // client's key pair (SHA-1 digest, PKCS#1 v1.5 without DigestInfo) and carries its public key, which leaves
  // less room for the message than MaxChannelMessage says. False when not joined, the connection cannot send, or
  // the message is longer than one channel message carries (it is never cut).
  bool SendChannelMessage(Connection* conn, ChannelEntry* channel, std::uint16_t flags, ByteView message);
  // The most message bytes one channel message on channel can carry; 0 when the channel cannot be sent on.
  std::size_t MaxChannelMessage(Connection* conn, const ChannelEntry* channel);
  // Sends a MIME entity of any size as a data message (flags with 0x0080). One that fits one channel message, with
  // nothing queued before it, goes at once exactly as SendChannelMessage sends it. Otherwise it joins the
  // connection's queue: a longer one leaves as RFC 2046 message/partial fragments with the same flags (with the
  // signed flag each fragment is signed), each its own channel message cut for the channel's key of the moment,
  // and the queue sends as fast as the connection drains, inside RunOnce. Messages given here keep their order,
  // also those without the data flag, which are never cut. False when the channel cannot be sent on, or a
  // message without the data flag is longer than one channel message.
  bool SendChannelEntity(Connection* conn, ChannelEntry* channel, std::uint16_t flags, Bytes entity);
  // Sends a private message to the client with this raw client ID, under the session keys (the servers on the
  // way read it; no private message key). With the signed flag it is signed as a channel message is. False when
  // not connected, the ID is no client ID, or the message does not fit one packet (it is never cut).
  bool SendPrivateMessage(Connection* conn, ByteView clientId, std::uint16_t flags, ByteView message);
  // Bytes the connection has yet to write: its output and the queued entities not yet cut into messages.
  std::size_t QueuedBytes(Connection* conn);
  // In the disconnected callback: the channel messages the connection never wrote out, handed back to be sent
  // again elsewhere, and how many it wrote that the server's side had not acknowledged. Once taken, nothing more
  // is counted; empty for a connection that is not ending.
  Undelivered TakeUndelivered(Connection* conn);

  // Channel private keys: keys the members of a channel make from a secret they share, which no server knows
  // (see ChannelSecretKey). The channel must be joined. AddChannelPrivateKey adds the key, makes it the current
  // one, and returns its handle (0 on failure). Messages go out under the current private key while the channel's
  // mode has the private-key bit (0x4), otherwise under the server's channel key. Received messages are read under
  // the server's channel key or the private keys; in private-key mode only those under a private key are delivered.
  std::uint32_t AddChannelPrivateKey(Connection* conn, ChannelEntry* channel, const ChannelSecretKey& key);
  bool RemoveChannelPrivateKey(Connection* conn, ChannelEntry* channel, std::uint32_t key);
  bool SetCurrentChannelPrivateKey(Connection* conn, ChannelEntry* channel, std::uint32_t key);
  // A private-only channel never sends under the server's channel key (SendChannelMessage fails instead) and
  // drops every message that does not decrypt under one of its private keys, whatever the channel's mode.
  bool SetChannelPrivateOnly(Connection* conn, ChannelEntry* channel, bool on);
  // Sends CMODE with the channel's whole new mode mask (e.g. channel->mode | 0x4); returns the command's ident,
  // 0 when it cannot be sent. The reply and every CMODE_CHANGE notification keep channel->mode current.
  std::uint16_t SetChannelMode(Connection* conn, ChannelEntry* channel, std::uint32_t mode);

  // Closes a connection (no callback follows); safe inside a callback. The pointer is invalid after the pass.
  void CloseConnection(Connection* conn);

  // Closes every connection; no callback follows. Safe inside a callback, unlike destroying the client.
  void Stop();
  // Stops like Stop(), but what the connected sessions had queued (channel messages among it) still goes out:
  // the drain, which outlives the client, writes it in its own steps and closes each socket once the server
  // has read it all, or when limit has passed.
  std::unique_ptr<OutputDrain> StopAndDrain(std::chrono::milliseconds limit);

 private:
  explicit Client(std::unique_ptr<ClientImpl> impl);
  // The owner of a key pair made without an identifier: the user's names.
  keys::Identifier OwnIdentifier() const;
  std::unique_ptr<ClientImpl> impl_;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual void* Context() const = 0;
  // Own client ID (raw) once registered, empty before.
  virtual ByteView LocalId() const = 0;
  virtual std::string_view ServerHost() const = 0;
  virtual std::uint16_t ServerPort() const = 0;
  // In the connected callback of an attempt that failed: how the server refused it, when it ended the bring-up
  // with DISCONNECT; null otherwise.
  virtual const Refusal* Refused() const = 0;
};

// ID payload of the own client ID (type 2), empty before registration.
Bytes EncodeClientIdPayload(const Connection& conn);

// The mode of the member with the raw client ID on the channel; 0 when it is no member.
std::uint32_t MemberModeOf(const ChannelEntry& channel, ByteView clientId);

// Deterministic text of ID data: upper-case hexadecimal of the bytes, no separators.
std::string IdDataText(ByteView id);

// The current user's login name, the local host's name, the user's full name (GECOS; the login name if empty).
std::string UserName();
std::string HostName();
std::string RealName();

}  // namespace silc::client
