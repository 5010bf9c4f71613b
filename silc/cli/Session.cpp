// SPDX-License-Identifier: Apache-2.0
#include "silc/cli/Session.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "silc/client/Client.h"
#include "silc/client/OutputDrain.h"
#include "silc/client/PartialAssembler.h"
#include "silc/client/TerminalText.h"
#include "silc/keys/PublicKey.h"
#include "silc/keys/SecretFile.h"
#include "silc/wire/ChannelMessage.h"
#include "silc/wire/Command.h"
#include "silc/wire/Mime.h"
#include "silc/wire/Names.h"
#include "silc/wire/Notify.h"

namespace silc::cli {

namespace {

using namespace silc::client;

struct State {
  const Options& options;
  std::FILE* out;
  std::FILE* err;
  Client* client = nullptr;
  Connection* connection = nullptr;
  ChannelEntry* channel = nullptr;
  bool connected = false;
  bool joined = false;
  bool over = false;
  unsigned received = 0;
  PartialAssembler partials{AssemblyLimits{}};  // data messages that arrive as message/partial fragments
  std::vector<Bytes> files;  // the bytes of each --data-file, in order, read before connecting
  Secret channelSecret;     // until the private key is made from it at the join, then wiped
  Secret serverPassphrase;  // until the server's authentication question is answered, then wiped
  AuthMethod authenticatedWith = AuthMethod::None;  // what the server's authentication question was answered with
  std::string publicKeyFile;  // of the key pair, to name when the server refuses it
  std::uint16_t modeCommand = 0;  // the CMODE setting the private-key mode, while its reply is awaited
  bool linesHandled = false;      // every line was handed to the client library, or refused
  std::size_t linesRefused = 0;   // lines that were not handed over: refused, or the session ended first
  bool lostAtClose = false;       // the connection closed while sent lines still waited to go out
};

State& Of(Client* client) { return *static_cast<State*>(client->Application()); }

// Text for a terminal: control characters other than tab and line end masked, so that nothing a peer sends can
// drive the terminal; a final line end is left out (the caller ends the line).
std::string Printable(ByteView bytes) {
  std::string_view text = AsText(bytes);
  if (text.ends_with('\n')) text.remove_suffix(1);
  return MaskControlCharacters(text, LineEnds::Keep);
}

// "[signed, ...] " with what the check of the signature found; nothing for an unsigned message.
std::string SignatureTag(const SignatureCheck& signature) {
  switch (signature.status) {
    case SignatureStatus::Unsigned: return "";
    case SignatureStatus::Verified: return "[signed, verified " + keys::FingerprintText(signature.fingerprint) + "] ";
    case SignatureStatus::Failed: return "[signed, SIGNATURE FAILED] ";
    case SignatureStatus::NoKey: return "[signed, no key] ";
  }
  return "";
}

// A data message as "[content type, N bytes] body" on one line; "[data, N bytes] ..." when it is no MIME
// entity or names no content type.
std::string DataText(ByteView message) {
  auto entity = wire::MimeEntity::Decode(message);
  const auto type = entity ? entity->GetField("Content-Type") : std::nullopt;
  const ByteView body = type ? entity->Body() : message;
  return "[" + MaskControlCharacters(type.value_or("data")) + ", " + std::to_string(body.size()) + " bytes] " +
         MaskControlCharacters(AsText(body));
}

void OnSay(Client* client, Connection*, MessageType, std::string_view text) {
  std::fprintf(Of(client).err, "silc-client: %.*s\n", static_cast<int>(text.size()), text.data());
}

void OnChannelMessage(Client* client, Connection*, ClientEntry* sender, ChannelEntry*, std::uint16_t flags,
                      ByteView message, const SignatureCheck& signature) {
  State& s = Of(client);
  // A data message in fragments shows once, when it is complete, as one message (with the tag of the fragment
  // that completed it).
  Bytes assembled;
  if ((flags & wire::MessageFlag::Data) != 0) {
    auto added = s.partials.Add(sender->id, message, std::chrono::steady_clock::now());
    using Outcome = PartialAssembler::Outcome;
    if (added.outcome == Outcome::Dropped)
      std::fprintf(s.err, "silc-client: dropped a message/partial fragment from %s\n",
                   MaskControlCharacters(sender->nickname).c_str());
    if (added.outcome == Outcome::TooLarge)
      std::fprintf(s.err, "silc-client: dropped a message in fragments from %s: it is larger than %zu bytes\n",
                   MaskControlCharacters(sender->nickname).c_str(), s.partials.Limits().maxEntityBytes);
    if (added.outcome != Outcome::NotFragment && added.outcome != Outcome::Complete) return;
    assembled = std::move(added.entity);
    if (added.outcome == Outcome::Complete) message = assembled;
  }
  const std::string text = (flags & wire::MessageFlag::Data) != 0 ? DataText(message) : Printable(message);
  std::fprintf(s.out, "<%s> %s%s\n", MaskControlCharacters(sender->nickname).c_str(), SignatureTag(signature).c_str(),
               text.c_str());
  std::fflush(s.out);
  ++s.received;
}

void OnNotify(Client* client, Connection*, const Notification& n) {
  State& s = Of(client);
  std::string nick = MaskControlCharacters(n.client ? n.client->nickname : "");
  std::string text = Printable(AsBytes(n.text));
  const auto type = static_cast<wire::NotifyType>(n.type);
  const bool gone = type == wire::NotifyType::Leave || type == wire::NotifyType::Signoff ||
                    type == wire::NotifyType::Kicked || type == wire::NotifyType::Killed;
  if (gone && n.client != nullptr) s.partials.ForgetSender(n.client->id);
  switch (type) {
    case wire::NotifyType::None: std::fprintf(s.out, "--- %s\n", text.c_str()); break;
    case wire::NotifyType::Motd: std::fprintf(s.out, "%s\n", text.c_str()); break;
    case wire::NotifyType::Join: std::fprintf(s.out, "Join: %s\n", nick.c_str()); break;
    case wire::NotifyType::Leave: std::fprintf(s.out, "Leave: %s\n", nick.c_str()); break;
    case wire::NotifyType::Signoff: std::fprintf(s.out, "Signoff: %s %s\n", nick.c_str(), text.c_str()); break;
    case wire::NotifyType::Kicked: std::fprintf(s.out, "Kicked: %s %s\n", nick.c_str(), text.c_str()); break;
    case wire::NotifyType::CmodeChange:
      std::fprintf(s.out, "Mode: %s set the channel mode to 0x%x\n", nick.empty() ? "the server" : nick.c_str(),
                   n.channel != nullptr ? n.channel->mode : 0u);
      break;
    default: return;
  }
  std::fflush(s.out);
}

// Every line goes through the connection's queue, so that the lines after a file in fragments stay behind it;
// only data is cut into fragments, any other line goes whole or not at all.
void SendLines(State& s) {
  s.linesHandled = true;
  if (!s.options.channelSecretFile.empty() && (s.channel->mode & kChannelModePrivateKey) == 0) {
    std::fprintf(s.err, "silc-client: %s is not private (its private-key mode is not set and we may not set it); "
                        "nothing is sent\n", s.channel->name.c_str());
    s.linesRefused = s.options.lines.size();
    return;
  }
  std::size_t file = 0;
  for (const OutgoingLine& line : s.options.lines) {
    std::uint16_t flags = line.data         ? wire::MessageFlag::Data
                          : s.options.sign ? wire::MessageFlag::Signed
                                           : wire::MessageFlag::None;
    Bytes bytes = line.fromFile ? std::move(s.files[file++]) : Bytes(line.text.begin(), line.text.end());
    if (!s.client->SendChannelEntity(s.connection, s.channel, flags, std::move(bytes))) {
      std::fprintf(s.err, "silc-client: could not send a line\n");
      ++s.linesRefused;
    }
  }
}

// With a channel secret: the private key, kept to alone, and the private-key mode set when the channel lacks it
// and we are its founder or an operator. True when the lines can go out now, false while CMODE is answered.
bool MakePrivate(State& s) {
  if (s.options.channelSecretFile.empty()) return true;
  const std::uint32_t made = s.client->AddChannelPrivateKey(s.connection, s.channel, ChannelSecretKey::FromSecret(s.channelSecret.View()));
  s.channelSecret.Wipe();
  s.client->SetChannelPrivateOnly(s.connection, s.channel, true);
  if (made == 0 || (s.channel->mode & kChannelModePrivateKey) != 0) return true;
  if ((MemberModeOf(*s.channel, s.connection->LocalId()) & (kMemberModeFounder | kMemberModeOperator)) == 0)
    return true;
  s.modeCommand = s.client->SetChannelMode(s.connection, s.channel, s.channel->mode | kChannelModePrivateKey);
  return s.modeCommand == 0;
}

void OnCommandReply(Client* client, Connection*, bool success, const CommandReply& reply) {
  State& s = Of(client);
  if (s.modeCommand != 0 && reply.ident == s.modeCommand) {
    s.modeCommand = 0;
    if (!success)
      std::fprintf(s.err, "silc-client: cannot set the channel's private-key mode: %s\n",
                   std::string(wire::StatusText(reply.status)).c_str());
    return SendLines(s);
  }
  if (reply.command != static_cast<std::uint8_t>(wire::CommandId::Join)) return;
  if (!success || reply.channel == nullptr) {
    std::fprintf(s.err, "silc-client: cannot join %s: %s\n", s.options.channel.c_str(),
                 std::string(wire::StatusText(reply.status)).c_str());
    s.over = true;
    return;
  }
  s.joined = true;
  s.channel = reply.channel;
  std::fprintf(s.out, "Joined %s\n", reply.channel->name.c_str());
  std::fflush(s.out);
  if (MakePrivate(s)) SendLines(s);
}

void OnConnected(Client* client, Connection* conn, ConnectionStatus status) {
  State& s = Of(client);
  if (status != ConnectionStatus::Success && status != ConnectionStatus::SuccessResume) {
    std::fprintf(s.err, "silc-client: could not connect to %s\n", s.options.host.c_str());
    s.over = true;
    return;
  }
  s.connected = true;
  s.connection = conn;
  if (s.options.channel.empty()) return;
  Bytes ownId = EncodeClientIdPayload(*conn);
  client->SendCommand(conn, static_cast<std::uint8_t>(wire::CommandId::Join), 0,
                      {{1, AsBytes(s.options.channel)}, {2, ownId}});
}

void OnDisconnected(Client* client, Connection* conn, std::uint8_t status, std::string_view message) {
  State& s = Of(client);
  // The library has said how many messages are lost with the connection.
  if (client->QueuedBytes(conn) > 0) s.lostAtClose = true;
  std::fprintf(s.err, "silc-client: disconnected: %s %.*s\n", std::string(wire::StatusText(status)).c_str(),
               static_cast<int>(message.size()), message.data());
  s.connection = nullptr;
  s.over = true;
}

// Authenticates as the server asks: none, a signature with the key pair, or the --server-passphrase-file's
// passphrase, which is wiped once the question is answered.
void OnGetAuthMethod(Client* client, Connection*, std::string_view, std::uint16_t, AuthMethod requested,
                     AuthMethodCompletion completion, void* context) {
  State& s = Of(client);
  s.authenticatedWith = requested;
  if (requested == AuthMethod::Passphrase && s.serverPassphrase.Empty()) {
    std::fprintf(s.err, "silc-client: the server asks for a passphrase; give it with --server-passphrase-file\n");
    completion(false, AuthMethod::None, {}, context);
  } else {
    completion(true, requested, requested == AuthMethod::Passphrase ? s.serverPassphrase.View() : ByteView{}, context);
  }
  s.serverPassphrase.Wipe();
}

void OnFailure(Client* client, Connection*, FailureKind kind, std::uint32_t status) {
  State& s = Of(client);
  std::fprintf(s.err, "silc-client: %s failed: %s\n",
               kind == FailureKind::KeyExchange ? "key exchange" : "authentication",
               std::string(wire::SkeStatusText(status)).c_str());
  if (kind != FailureKind::Authentication) return;
  if (s.authenticatedWith == AuthMethod::Passphrase)
    std::fprintf(s.err, "silc-client: the server refused the passphrase of --server-passphrase-file\n");
  if (s.authenticatedWith == AuthMethod::PublicKey)
    std::fprintf(s.err, "silc-client: the server refused our public key %s; it must be among its allowed keys\n",
                 s.publicKeyFile.c_str());
}

constexpr ClientOperations kOperations = {
    OnSay, OnChannelMessage, nullptr, OnNotify, nullptr, OnCommandReply, OnConnected, OnDisconnected,
    OnGetAuthMethod, nullptr, nullptr, OnFailure, nullptr, nullptr, nullptr,
};

// The key directory; when it does not exist yet, it is created (with its parents) readable by its owner only.
std::string KeyDir(const Options& options) {
  std::string dir = options.keyDir;
  if (dir.empty()) {
    const char* home = std::getenv("HOME");
    dir = std::string(home != nullptr ? home : ".") + "/.silc";
  }
  std::error_code error;
  if (std::filesystem::create_directories(dir, error)) {
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, error);
  }
  return dir;
}

// Loads the key pair, or makes one on the first run. A pair that exists but does not load is never replaced.
bool HaveKeys(Client& client, State& s) {
  const std::string dir = KeyDir(s.options);
  const std::string pub = dir + "/silc-client.pub", prv = dir + "/silc-client.prv";
  auto loaded = client.LoadOrCreateKeyPair(pub, prv, "");
  if (!loaded) {
    std::fprintf(s.err, "silc-client: no key pair: %s\n",
                 keys::DescribeKeyPairFailure(loaded.GetError(), pub, prv, "").c_str());
    return false;
  }
  if (!loaded->warning.empty()) std::fprintf(s.err, "silc-client: warning: %s\n", loaded->warning.c_str());
  s.publicKeyFile = pub;
  return true;
}

// The secrets the options name, read from their files before connecting; false, with a line, when one cannot be.
bool ReadSecrets(State& s) {
  const struct {
    const std::string& file;
    Secret& secret;
    const char* what;
  } secrets[] = {{s.options.channelSecretFile, s.channelSecret, "channel secret"},
                 {s.options.serverPassphraseFile, s.serverPassphrase, "server passphrase"}};
  for (const auto& [file, secret, what] : secrets) {
    if (file.empty()) continue;
    auto read = keys::ReadSecretFile(file, what);
    if (!read) {
      std::fprintf(s.err, "silc-client: %s\n", read.ErrorText().c_str());
      return false;
    }
    secret = std::move(read->secret);
  }
  return true;
}

// The bytes of each --data-file line's file, in order; an error naming the first that cannot be read.
Result<std::vector<Bytes>> ReadDataFiles(const Options& options) {
  std::vector<Bytes> files;
  for (const OutgoingLine& line : options.lines) {
    if (!line.fromFile) continue;
    std::ifstream file(line.text, std::ios::binary);
    Bytes bytes(std::istreambuf_iterator<char>(file), {});
    if (!file.is_open() || file.bad()) return Error{"cannot read the data file " + line.text};
    files.push_back(std::move(bytes));
  }
  return files;
}

// Done when the run has nothing more to wait for: joined, the lines handed over (after the reply to the CMODE that
// makes the channel private, when one was sent) and the --count messages received.
bool Finished(const State& s) {
  if (s.over) return true;
  if (!s.connected) return false;
  if (s.options.channel.empty()) return true;
  return s.joined && (s.linesHandled || s.options.lines.empty()) && s.received >= s.options.count;
}

// Lines the session ended before handing over are not sent either; says how many and why.
void CountLinesNeverHandedOver(State& s) {
  if (s.linesHandled || s.options.lines.empty()) return;
  s.linesRefused = s.options.lines.size();
  const char* why = s.connection == nullptr && s.connected ? "the connection closed first"
                    : !s.joined                            ? "the channel was not joined"
                                                           : "the channel's private-key mode was not answered in time";
  std::fprintf(s.err, "silc-client: %zu lines were not sent: %s\n", s.linesRefused, why);
}

int Outcome(const State& s, bool allSent) {
  if (!s.connected) return kNotConnected;
  if (!s.options.channel.empty() && !s.joined) return kNotJoined;
  if (!allSent) return kNotAllSent;
  return s.received >= s.options.count ? kDone : kTooFewMessages;
}

}  // namespace

int RunSession(const Options& options, std::FILE* out, std::FILE* err) {
  State state{options, out, err};
  if (!LibraryInit()) return kNotConnected;
  if (!ReadSecrets(state)) return kUsageError;
  auto files = ReadDataFiles(options);
  if (!files) {
    std::fprintf(err, "silc-client: %s\n", files.ErrorText().c_str());
    return kUsageError;
  }
  state.files = std::move(*files);
  auto client = Client::Create(kOperations, nullptr, &state);
  state.client = client.get();
  if (!options.nick.empty()) client->SetNickname(options.nick);
  if (!client->Init()) {
    std::fprintf(err, "silc-client: cannot start the client: the user or host name is unknown\n");
    return kNotConnected;
  }
  if (!HaveKeys(*client, state)) return kNotConnected;
  client->ConnectToServer(options.host, options.port, &state);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  while (!Finished(state) && std::chrono::steady_clock::now() < deadline) {
    client->RunOnce();
    state.partials.Expire(std::chrono::steady_clock::now());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // What is still queued (a file in fragments) leaves at the rate the connection drains, within the time left.
  while (state.connection != nullptr && client->QueuedBytes(state.connection) > 0 &&
         std::chrono::steady_clock::now() < deadline) {
    client->RunOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stay a moment after signed lines, so that the others on the channel can still fetch our key to verify them.
  const auto linger = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.sign ? 500 : 40);
  while (state.connection != nullptr && std::chrono::steady_clock::now() < linger) {
    client->RunOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!Finished(state)) std::fprintf(err, "silc-client: timed out\n");
  CountLinesNeverHandedOver(state);
  // What was sent still goes out before the socket closes: the drain ends once the server has read it all, or
  // gives up after as long as the plug-in's drain does.
  auto drain = client->StopAndDrain(std::chrono::seconds(30));
  while (!drain->Done()) {
    drain->Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (drain->UnsentMessages() > 0) {
    std::fprintf(err, "silc-client: %zu messages were not sent: the server did not take them in time\n",
                 drain->UnsentMessages());
  }
  return Outcome(state, drain->UnsentMessages() == 0 && state.linesRefused == 0 && !state.lostAtClose);
}

}  // namespace silc::cli
