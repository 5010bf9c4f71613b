// SPDX-License-Identifier: Apache-2.0
#include "silc/cli/Session.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "silc/cli/InputCommand.h"
#include "silc/cli/InputLines.h"
#include "silc/client/ChannelSession.h"
#include "silc/client/OutputDrain.h"
#include "silc/client/TerminalText.h"
#include "silc/keys/PublicKey.h"
#include "silc/keys/SecretFile.h"
#include "silc/keys/ServerKeyRecord.h"
#include "silc/wire/ChannelMessage.h"
#include "silc/wire/Command.h"
#include "silc/wire/Mime.h"
#include "silc/wire/Names.h"
#include "silc/wire/Notify.h"

namespace silc::cli {

namespace {

using namespace silc::client;
using SendOutcome = ChannelSession::SendOutcome;

// The longest piece of an input line sent as one message: a longer line goes as several, each of which fits one
// channel or private message whatever key signs it.
constexpr std::size_t kMaxPieceBytes = 32 * 1024;
// Standard input is read only while less than this waits to be written, so that a fast feed cannot fill memory;
// the rest waits in the pipe.
constexpr std::size_t kInputBacklogBytes = 256 * 1024;
// Nor while this many private messages wait for their recipient to be named.
constexpr std::size_t kMaxWaitingPrivates = 16;
// Without --timeout a run lasts this long at most, unless it reads a terminal.
constexpr std::chrono::seconds kDefaultLifetime{30};
// How long /quit waits for the server to close the connection after QUIT.
constexpr std::chrono::seconds kQuitWait{2};
// What the program prefixes to the names of the records of server keys in its key directory.
constexpr std::string_view kServerKeyPrefix = "silc-client-server.";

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

// A message as it is shown after its sender: what the signature check found, then the text or the data.
std::string MessageText(std::uint16_t flags, ByteView message, const SignatureCheck& signature) {
  return SignatureTag(signature) + ((flags & wire::MessageFlag::Data) != 0 ? DataText(message) : Printable(message));
}

// Why a line was not sent, for people.
std::string_view NotSentText(SendOutcome outcome) {
  switch (outcome) {
    case SendOutcome::NotJoined: return "not on the channel";
    case SendOutcome::NotPrivate: return "the channel is not private";
    case SendOutcome::QueueFull: return "too much waits to be sent";
    case SendOutcome::Sent:
    case SendOutcome::Queued:
    case SendOutcome::Refused: break;
  }
  return "the connection would not take it";
}

// "Members: @ann, bea": the channel's members as we know them, operators and founders marked with "@".
std::string MembersText(const ChannelEntry& channel) {
  std::string text = "Members:";
  for (const ChannelMember& member : channel.members) {
    if (member.client == nullptr) continue;
    text += text.size() > 8 ? ", " : " ";
    if ((member.mode & (kMemberModeFounder | kMemberModeOperator)) != 0) text += '@';
    text += MaskControlCharacters(member.client->nickname);
  }
  return text;
}

// One run: what the session reports, printed as it comes, and how far the run got.
class Run final : public ChannelSession::Events {
 public:
  Run(const Options& options, std::FILE* out, std::FILE* err)
      : options_(options),
        out_(out),
        err_(err),
        readsInput_(options.lines.empty() && !options.channel.empty()),
        interactive_(readsInput_ && isatty(STDIN_FILENO) == 1) {}

  bool Prepare();
  int Drive();

  void Say(MessageType, std::string_view text) override { Error(text); }
  bool AcceptServerKey(const ServerAddress& server, ByteView key) override;
  void Authenticate(const ServerAddress&, AuthMethod requested, AuthMethodCompletion completion,
                    void* context) override;
  void AuthenticationRefused(const ServerAddress&) override;
  void Connected(const ServerAddress&, Connection&) override { connected_ = true; }
  void Joined(ChannelEntry& channel, bool rejoined) override;
  bool AdmitData(const ClientEntry&, std::uint16_t, const SignatureCheck&) override { return true; }
  void Message(const ClientEntry& sender, std::uint16_t flags, ByteView message,
               const SignatureCheck& signature) override;
  void FragmentDropped(const ClientEntry& sender, PartialAssembler::Outcome outcome) override;
  void Notify(const Notification& notification) override;
  void CommandFailed(std::uint8_t, std::uint8_t) override {}
  void CommandReplied(bool success, const CommandReply& reply) override;
  void SendingHeld(std::string_view why) override;
  void Lost(const Loss& loss) override;
  void Ended(std::string_view why) override;
  void PrivateMessage(const ClientEntry& sender, std::uint16_t flags, ByteView message,
                      const SignatureCheck& signature) override;
  void PrivateMessageNotSent(std::string_view nickname, std::string_view why) override;
  void NicknameChanged(std::string_view nickname) override;

 private:
  // Where the rest of a long input line goes: where its first piece went.
  enum class Rest { Channel, Private, Dropped };

  void Error(std::string_view text) {
    std::fprintf(err_, "silc-client: %.*s\n", static_cast<int>(text.size()), text.data());
  }
  void Show(const std::string& line) {
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
  }
  std::uint16_t TextFlags() const { return options_.sign ? wire::MessageFlag::Signed : wire::MessageFlag::None; }
  // Sends a message on the channel; a line that cannot go is counted and said.
  void SendOnChannel(std::uint16_t flags, Bytes bytes);
  void SendPrivate(const std::string& nickname, std::string_view text);
  // Standard input: the lines read so far handled, and more read when the session can take them, waiting at most
  // a moment for it; or only that moment when it cannot.
  void TakeInput();
  bool ReadyForInput() const;
  void ReadInput();
  void Handle(const InputLines::Piece& piece);
  void Execute(const InputCommand& command);
  void SendLines();
  bool ReadSecrets();
  bool ReadDataFiles();
  bool HaveKeys();
  bool Finished() const;
  int Outcome(bool allSent) const;

  const Options& options_;
  std::FILE* out_;
  std::FILE* err_;
  const bool readsInput_;   // the lines to send come from standard input
  const bool interactive_;  // and it is a terminal
  std::string keyDir_;
  std::unique_ptr<ChannelSession> session_;
  InputLines input_{kMaxPieceBytes};
  Rest rest_ = Rest::Dropped;
  std::string restNickname_;   // Rest::Private: to whom
  std::string askedNickname_;  // of the /nick awaiting its reply
  bool quit_ = false;
  std::string quitMessage_;
  bool connected_ = false;
  bool joined_ = false;
  bool over_ = false;
  unsigned received_ = 0;
  std::vector<Bytes> files_;  // the bytes of each --data-file, in order, read before connecting
  Secret channelSecret_;      // until the session makes the private key from it, then wiped
  Secret serverPassphrase_;   // until the server's question is answered (with --reconnect: until the end)
  AuthMethod authenticatedWith_ = AuthMethod::None;  // what the server's question was answered with
  std::string publicKeyFile_;  // of the key pair, to name when the server refuses it
  bool linesHandled_ = false;  // every line was handed to the session, or refused
  std::size_t linesRefused_ = 0;  // lines that were not handed over: refused, or the session ended first
  std::size_t linesLost_ = 0;     // lines lost with a connection that broke
};

void Run::Joined(ChannelEntry& channel, bool rejoined) {
  joined_ = true;
  if (rejoined) Show("Rejoined " + MaskControlCharacters(channel.name) + " on " + ServerText(session_->Server()));
  else Show("Joined " + MaskControlCharacters(channel.name));
  Show(MembersText(channel));
  if (interactive_ && !rejoined) Show("Lines you type go to the channel; /nick NAME, /msg NICK TEXT, /names, /quit");
  if (!linesHandled_ && !readsInput_) SendLines();
}

void Run::SendOnChannel(std::uint16_t flags, Bytes bytes) {
  const SendOutcome outcome = session_->Send(flags, std::move(bytes));
  if (outcome == SendOutcome::Sent || outcome == SendOutcome::Queued) return;
  Error("could not send a line: " + std::string(NotSentText(outcome)));
  ++linesRefused_;
}

void Run::SendPrivate(const std::string& nickname, std::string_view text) {
  const SendOutcome outcome = session_->SendPrivate(nickname, TextFlags(), Bytes(text.begin(), text.end()));
  if (outcome == SendOutcome::Sent || outcome == SendOutcome::Queued) return;
  PrivateMessageNotSent(nickname, outcome == SendOutcome::NotJoined ? "not connected" : NotSentText(outcome));
}

// Every line goes through the session, so that the lines after a file in fragments stay behind it; only data is
// cut into fragments, any other line goes whole or not at all.
void Run::SendLines() {
  linesHandled_ = true;
  if (!session_->MaySend()) {
    linesRefused_ = options_.lines.size();
    return;  // SendingHeld said why
  }
  std::size_t file = 0;
  for (const OutgoingLine& line : options_.lines) {
    const std::uint16_t flags = line.data ? wire::MessageFlag::Data : TextFlags();
    SendOnChannel(flags, line.fromFile ? std::move(files_[file++]) : Bytes(line.text.begin(), line.text.end()));
  }
}

bool Run::ReadyForInput() const {
  return !quit_ && session_->GetState() == ChannelSession::State::Joined && !session_->NicknamePending() &&
         session_->QueuedBytes() < kInputBacklogBytes && session_->WaitingPrivates() < kMaxWaitingPrivates;
}

void Run::TakeInput() {
  constexpr int kPassMilliseconds = 2;
  while (ReadyForInput()) {
    auto piece = input_.Next();
    if (!piece) break;
    Handle(*piece);
  }
  if (!readsInput_ || input_.Ended() || !ReadyForInput()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPassMilliseconds));
    return;
  }
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (poll(&in, 1, kPassMilliseconds) > 0) ReadInput();
}

// One read of what standard input holds: poll said it would not wait. The end of input, or an error reading it,
// ends the lines.
void Run::ReadInput() {
  char buffer[64 * 1024];
  const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
  if (got > 0) return input_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got < 0) Error(std::string("cannot read standard input: ") + std::strerror(errno));
  input_.End();
}

void Run::Handle(const InputLines::Piece& piece) {
  if (piece.opensLine) return Execute(ParseInputLine(piece.text));
  if (piece.text.empty()) return;
  if (rest_ == Rest::Channel) SendOnChannel(TextFlags(), Bytes(piece.text.begin(), piece.text.end()));
  if (rest_ == Rest::Private) SendPrivate(restNickname_, piece.text);
}

void Run::Execute(const InputCommand& command) {
  using Kind = InputCommand::Kind;
  rest_ = Rest::Dropped;
  switch (command.kind) {
    case Kind::Nothing: return;
    case Kind::Say:
      rest_ = Rest::Channel;
      return SendOnChannel(TextFlags(), Bytes(command.text.begin(), command.text.end()));
    case Kind::Msg:
      rest_ = Rest::Private;
      restNickname_ = command.name;
      return SendPrivate(command.name, command.text);
    case Kind::Nick:
      if (!session_->ChangeNickname(command.name)) return Error("cannot change the nickname now");
      askedNickname_ = command.name;
      return;
    case Kind::Names:
      if (const ChannelEntry* channel = session_->Channel()) Show(MembersText(*channel));
      return;
    case Kind::Quit:
      quit_ = true;
      quitMessage_ = command.text;
      return;
    case Kind::Bad: return Error(command.text);
  }
}

void Run::Message(const ClientEntry& sender, std::uint16_t flags, ByteView message, const SignatureCheck& signature) {
  Show("<" + MaskControlCharacters(sender.nickname) + "> " + MessageText(flags, message, signature));
  ++received_;
}

void Run::PrivateMessage(const ClientEntry& sender, std::uint16_t flags, ByteView message,
                         const SignatureCheck& signature) {
  Show("*" + MaskControlCharacters(sender.nickname) + "* " + MessageText(flags, message, signature));
}

void Run::PrivateMessageNotSent(std::string_view nickname, std::string_view why) {
  Error("a private message to " + MaskControlCharacters(nickname) + " was not sent: " + std::string(why));
  ++linesRefused_;
}

void Run::NicknameChanged(std::string_view nickname) { Show("Nick: you are now " + MaskControlCharacters(nickname)); }

void Run::FragmentDropped(const ClientEntry& sender, PartialAssembler::Outcome outcome) {
  const std::string nick = MaskControlCharacters(sender.nickname);
  if (outcome == PartialAssembler::Outcome::TooLarge)
    std::fprintf(err_, "silc-client: dropped a message in fragments from %s: it is larger than %zu bytes\n",
                 nick.c_str(), session_->Partials().Limits().maxEntityBytes);
  else
    std::fprintf(err_, "silc-client: dropped a message/partial fragment from %s\n", nick.c_str());
}

void Run::Notify(const Notification& n) {
  std::string nick = MaskControlCharacters(n.client ? n.client->nickname : "");
  std::string text = Printable(AsBytes(n.text));
  switch (static_cast<wire::NotifyType>(n.type)) {
    case wire::NotifyType::None: std::fprintf(out_, "--- %s\n", text.c_str()); break;
    case wire::NotifyType::Motd: std::fprintf(out_, "%s\n", text.c_str()); break;
    case wire::NotifyType::Join: std::fprintf(out_, "Join: %s\n", nick.c_str()); break;
    case wire::NotifyType::Leave: std::fprintf(out_, "Leave: %s\n", nick.c_str()); break;
    case wire::NotifyType::Signoff: std::fprintf(out_, "Signoff: %s %s\n", nick.c_str(), text.c_str()); break;
    case wire::NotifyType::Kicked: std::fprintf(out_, "Kicked: %s %s\n", nick.c_str(), text.c_str()); break;
    case wire::NotifyType::NickChange:
      std::fprintf(out_, "Nick: %s is now %s\n", MaskControlCharacters(n.text).c_str(), nick.c_str());
      break;
    case wire::NotifyType::CmodeChange:
      std::fprintf(out_, "Mode: %s set the channel mode to 0x%x\n", nick.empty() ? "the server" : nick.c_str(),
                   n.channel != nullptr ? n.channel->mode : 0u);
      break;
    default: return;
  }
  std::fflush(out_);
}

void Run::CommandReplied(bool success, const CommandReply& reply) {
  if (success) return;
  const std::string status(wire::StatusText(reply.status));
  if (reply.command == static_cast<std::uint8_t>(wire::CommandId::Cmode))
    Error("cannot set the channel's private-key mode: " + status);
  if (reply.command == static_cast<std::uint8_t>(wire::CommandId::Join))
    Error("cannot join " + options_.channel + ": " + status);
  if (reply.command == static_cast<std::uint8_t>(wire::CommandId::Nick))
    Error("cannot change the nickname to " + askedNickname_ + ": " + status);
}

// The key of each server is recorded on first contact; from then on only that key is taken for the server.
bool Run::AcceptServerKey(const ServerAddress& server, ByteView key) {
  const std::string record = keys::ServerKeyRecordPath(keyDir_, kServerKeyPrefix, server.host, server.port);
  const std::string where = ServerText(server);
  const keys::ServerKeyOutcome outcome = keys::CheckServerKey(record, key);
  switch (outcome.check) {
    case keys::ServerKeyCheck::Matches: return true;
    case keys::ServerKeyCheck::Recorded:
      Show("Recorded the key of server " + where + ", fingerprint " + keys::BlobFingerprintText(key) + ", in " +
           record);
      return true;
    case keys::ServerKeyCheck::NotRecorded:
      Error("warning: cannot record the key of server " + where + " in " + record + "; it is taken this time");
      return true;
    case keys::ServerKeyCheck::Differs:
      Error("the key of server " + where + " has changed: " + record + " holds the key with fingerprint " +
            keys::BlobFingerprintText(outcome.recorded) + ", the server presents " + keys::BlobFingerprintText(key) +
            "; connection refused. If the server's key was replaced on purpose, remove " + record +
            " and connect again");
      return false;
    case keys::ServerKeyCheck::Unreadable: break;
  }
  Error("cannot read the recorded key of server " + where + " in " + record +
        "; connection refused. Make the file readable, or remove it to record the key the server presents");
  return false;
}

void Run::SendingHeld(std::string_view why) {
  std::fprintf(err_, "silc-client: %s is not private (%.*s); nothing is sent\n", options_.channel.c_str(),
               static_cast<int>(why.size()), why.data());
}

void Run::Lost(const Loss& loss) {
  if (quit_) return;  // the server closed the connection after our QUIT, as it should
  if (loss.possiblyLost > 0)
    std::fprintf(err_, "silc-client: %zu lines sent to %s may not have arrived\n", loss.possiblyLost,
                 ServerText(loss.server).c_str());
  if (loss.next) {
    std::fprintf(err_, "silc-client: connection to %s lost (%s); trying %s in %.1f s\n",
                 ServerText(loss.server).c_str(), MaskControlCharacters(loss.cause).c_str(),
                 ServerText(*loss.next).c_str(), static_cast<double>(loss.delay.count()) / 1000.0);
    return;
  }
  linesLost_ += loss.unsent;
  switch (loss.kind) {
    case LossKind::Unreachable: Error("could not connect to " + ServerText(loss.server)); break;
    case LossKind::Disconnected:
      Error("disconnected: " + std::string(wire::StatusText(loss.status)) + " " + MaskControlCharacters(loss.message));
      break;
    case LossKind::Kicked: Error(MaskControlCharacters(loss.cause)); break;
    case LossKind::JoinFailed: break;  // the JOIN reply said it
  }
  if (loss.kind != LossKind::Kicked) over_ = true;
}

void Run::Ended(std::string_view why) {
  Error("gave up: " + std::string(why));
  over_ = true;
}

// Authenticates as the server asks: none, a signature with the key pair, or the --server-passphrase-file's
// passphrase, which is wiped once the question is answered unless the session reconnects.
void Run::Authenticate(const ServerAddress&, AuthMethod requested, AuthMethodCompletion completion, void* context) {
  authenticatedWith_ = requested;
  if (requested == AuthMethod::Passphrase && serverPassphrase_.Empty()) {
    Error("the server asks for a passphrase; give it with --server-passphrase-file");
    completion(false, AuthMethod::None, {}, context);
  } else {
    completion(true, requested, requested == AuthMethod::Passphrase ? serverPassphrase_.View() : ByteView{}, context);
  }
  if (!options_.reconnect) serverPassphrase_.Wipe();
}

void Run::AuthenticationRefused(const ServerAddress&) {
  Error("authentication failed");
  if (authenticatedWith_ == AuthMethod::Passphrase) Error("the server refused the passphrase of --server-passphrase-file");
  if (authenticatedWith_ == AuthMethod::PublicKey)
    Error("the server refused our public key " + publicKeyFile_ + "; it must be among its allowed keys");
}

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
bool Run::HaveKeys() {
  keyDir_ = KeyDir(options_);
  const std::string pub = keyDir_ + "/silc-client.pub", prv = keyDir_ + "/silc-client.prv";
  auto loaded = session_->GetClient().LoadOrCreateKeyPair(pub, prv, "");
  if (!loaded) {
    Error("no key pair: " + keys::DescribeKeyPairFailure(loaded.GetError(), pub, prv, ""));
    return false;
  }
  if (!loaded->warning.empty()) Error("warning: " + loaded->warning);
  publicKeyFile_ = pub;
  return true;
}

// The secrets the options name, read from their files before connecting; false, with a line, when one cannot be.
bool Run::ReadSecrets() {
  const struct {
    const std::string& file;
    Secret& secret;
    const char* what;
  } secrets[] = {{options_.channelSecretFile, channelSecret_, "channel secret"},
                 {options_.serverPassphraseFile, serverPassphrase_, "server passphrase"}};
  for (const auto& [file, secret, what] : secrets) {
    if (file.empty()) continue;
    auto read = keys::ReadSecretFile(file, what);
    if (!read) {
      Error(read.ErrorText());
      return false;
    }
    secret = std::move(read->secret);
  }
  return true;
}

// The bytes of each --data-file line's file, in order; false, naming the first that cannot be read.
bool Run::ReadDataFiles() {
  for (const OutgoingLine& line : options_.lines) {
    if (!line.fromFile) continue;
    std::ifstream file(line.text, std::ios::binary);
    Bytes bytes(std::istreambuf_iterator<char>(file), {});
    if (!file.is_open() || file.bad()) {
      Error("cannot read the data file " + line.text);
      return false;
    }
    files_.push_back(std::move(bytes));
  }
  return true;
}

// Done when the run has nothing more to wait for: joined, the lines handed over (after the reply to the CMODE that
// makes the channel private, when one was sent; from standard input: all of it, with the private messages and the
// nickname change it asked for answered) and the --count messages received. /quit, or being put off the channel
// for good, ends the reading of standard input at once.
bool Run::Finished() const {
  if (over_) return true;
  if (!connected_) return false;
  if (options_.channel.empty()) return true;
  if (!readsInput_) return joined_ && linesHandled_ && received_ >= options_.count;
  if (quit_ || session_->GetState() == ChannelSession::State::Outside) return true;
  return joined_ && input_.Ended() && !session_->NicknamePending() && session_->WaitingPrivates() == 0 &&
         received_ >= options_.count;
}

int Run::Outcome(bool allSent) const {
  if (!connected_) return kNotConnected;
  if (!options_.channel.empty() && !joined_) return kNotJoined;
  if (!allSent) return kNotAllSent;
  return received_ >= options_.count ? kDone : kTooFewMessages;
}

bool Run::Prepare() {
  if (!LibraryInit()) return false;
  ChannelSession::Settings settings;
  settings.servers = {options_.server};
  settings.channel = options_.channel;
  settings.reconnect = options_.reconnect;
  session_ = std::make_unique<ChannelSession>(std::move(settings), *this);
  Client& client = session_->GetClient();
  if (!options_.nick.empty()) client.SetNickname(options_.nick);
  if (!client.Init()) {
    Error("cannot start the client: the user or host name is unknown");
    return false;
  }
  if (!HaveKeys()) return false;
  if (!channelSecret_.Empty()) session_->SetChannelSecret(channelSecret_.View());
  channelSecret_.Wipe();
  return true;
}

int Run::Drive() {
  if (!ReadSecrets() || !ReadDataFiles()) return kUsageError;
  if (!Prepare()) return kNotConnected;
  session_->Start();
  const auto deadline = options_.timeoutSeconds ? std::chrono::steady_clock::now() +
                                                      std::chrono::seconds(*options_.timeoutSeconds)
                        : interactive_ ? std::chrono::steady_clock::time_point::max()
                                       : std::chrono::steady_clock::now() + kDefaultLifetime;
  while (!Finished() && std::chrono::steady_clock::now() < deadline) {
    session_->RunOnce();
    TakeInput();
  }
  // What is still queued (a file in fragments) leaves at the rate the connection drains, within the time left.
  while (session_->GetState() == ChannelSession::State::Joined && session_->QueuedBytes() > 0 &&
         std::chrono::steady_clock::now() < deadline) {
    session_->RunOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stay a moment after signed lines, so that the others on the channel can still fetch our key to verify them.
  const auto linger = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.sign ? 500 : 40);
  while (session_->GetConnection() != nullptr && std::chrono::steady_clock::now() < linger) {
    session_->RunOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!Finished()) Error("timed out");
  if (!linesHandled_ && !options_.lines.empty()) {
    linesRefused_ = options_.lines.size();
    const char* why = connected_ && session_->GetConnection() == nullptr ? "the connection closed first"
                      : !joined_                                       ? "the channel was not joined"
                                                                       : "the channel's private-key mode was not answered in time";
    std::fprintf(err_, "silc-client: %zu lines were not sent: %s\n", linesRefused_, why);
  }
  // /quit says goodbye with QUIT, after everything else, and leaves the closing to the server, which then tells
  // the others our message (a server that reads the end of the stream first would tell them none).
  if (Connection* connection = quit_ ? session_->GetConnection() : nullptr) {
    session_->GetClient().SendCommand(connection, static_cast<std::uint8_t>(wire::CommandId::Quit), 0,
                                      {{1, AsBytes(quitMessage_)}});
    const auto closed = std::chrono::steady_clock::now() + kQuitWait;
    while (session_->GetConnection() != nullptr && std::chrono::steady_clock::now() < closed) {
      session_->RunOnce();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // What was sent still goes out before the socket closes: the drain ends once the server has read it all, or
  // gives up after as long as the plug-in's drain does.
  auto drain = session_->StopAndDrain(std::chrono::seconds(30));
  while (!drain->Done()) {
    drain->Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const std::size_t unsent = drain->UnsentMessages() + session_->UnsentAtStop();
  if (unsent > 0) std::fprintf(err_, "silc-client: %zu messages were not sent: the server did not take them in time\n", unsent);
  if (linesLost_ > 0) std::fprintf(err_, "silc-client: %zu lines were not sent: the connection closed first\n", linesLost_);
  return Outcome(unsent == 0 && linesRefused_ == 0 && linesLost_ == 0);
}

}  // namespace

int RunSession(const Options& options, std::FILE* out, std::FILE* err) {
  Run run(options, out, err);
  return run.Drive();
}

}  // namespace silc::cli
