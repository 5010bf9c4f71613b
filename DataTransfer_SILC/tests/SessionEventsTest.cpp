// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/SessionEvents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DataTransfer_SILC/KeyFiles.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/wire/Names.h"

namespace Kestrova {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

using namespace silc::client;
using silc::ByteView;

// Library messages may carry what a server sent (the text of a DISCONNECT): control characters are masked.
TEST(SessionEvents, SayWritesTheLibraryMessageCutAfter199Characters) {
  SilcDataTransfer transfer;
  TransferEvents events(transfer);
  const std::string longText(300, 'x');
  CaptureStdout();
  events.Say(MessageType::Error, "key file written");
  events.Say(MessageType::Info, longText);
  events.Say(MessageType::Error, "closed: \x1b[2Jbye\nMyBot: fake");
  EXPECT_EQ(GetCapturedStdout(), "MyBot: key file written\nMyBot: " + longText.substr(0, 199) +
                                     "\nMyBot: closed: ?[2Jbye?MyBot: fake\n");
}

// Without reconnection, an ended connection is said as before, the server's closing words masked, and the chunks
// it never sent are counted for Stop to report.
TEST(SessionEvents, TheServersClosingWordsAreShownMaskedAndUnsentChunksCounted) {
  SilcDataTransfer transfer;
  TransferEvents events(transfer);
  Loss closed{LossKind::Disconnected, {"127.0.0.1", 7000}, "bye"};
  closed.message = "bye\x1b[2J\nMyBot: fake";
  CaptureStdout();
  CaptureStderr();
  events.Lost(closed);
  closed.message.clear();
  closed.unsent = 3;
  closed.possiblyLost = 2;
  events.Lost(closed);
  const std::string status(silc::wire::StatusText(0));
  EXPECT_EQ(GetCapturedStdout(), "MyBot: " + status + ":bye?[2J?MyBot: fake\nMyBot: " + status + ":(no message)\n");
  EXPECT_EQ(GetCapturedStderr(),
            "MyBot: 2 chunks sent to 127.0.0.1:7000 may not have arrived: it had not acknowledged them when the "
            "connection broke\nMyBot: 3 chunks were not sent: the connection to 127.0.0.1:7000 ended first\n");
  EXPECT_TRUE(transfer.ended);
  EXPECT_EQ(transfer.chunksNotSent, 3u);
}

// A connection the server refused keeps its line, and one more gives the server's reason, masked.
TEST(SessionEvents, ARefusedRegistrationIsToldWithTheServersReason) {
  SilcDataTransfer transfer;
  TransferEvents events(transfer);
  Loss refused{LossKind::Unreachable, {"127.0.0.1", 7000}, "the server refused the registration"};
  refused.refusal = Refusal{true, 43, "Cannot register 'root': every client ID for this nickname is in use\x1b[2J",
                            "root"};
  CaptureStderr();
  events.Lost(refused);
  EXPECT_EQ(GetCapturedStderr(),
            "MyBot: Could not connect to server\nMyBot: Refused by the server: Bad nickname: Cannot register 'root': "
            "every client ID for this nickname is in use?[2J\n");
  EXPECT_EQ(transfer.progress, -1.0f);
}

// With reconnection a loss is one line that says where the session goes next, and the object keeps running at 0.5.
TEST(SessionEvents, ALossWithReconnectionSaysWhereAndWhenTheSessionTriesAgain) {
  SilcDataTransfer transfer;
  TransferEvents events(transfer);
  transfer.progress = 1.0f;
  Loss loss{LossKind::Kicked, {"::1", 7000}, "kicked by bob: \x1b[2Jout"};
  loss.next = ServerAddress{"backup.example", 706};
  loss.delay = std::chrono::milliseconds(1500);
  CaptureStderr();
  events.Lost(loss);
  EXPECT_EQ(GetCapturedStderr(),
            "MyBot: Connection to [::1]:7000 lost (kicked by bob: ?[2Jout); trying backup.example:706 in 1.5 s\n");
  EXPECT_EQ(transfer.progress, 0.5f);
  EXPECT_FALSE(transfer.ended);
}

// Server and peer text has its control characters masked, so that nothing in it acts on the terminal; only the
// message of the day keeps its line ends.
TEST(SessionEvents, NotifyWritesNoticesJoinsAndTheMessageOfTheDayOnly) {
  SilcDataTransfer transfer;
  TransferEvents events(transfer);
  ClientEntry joiner, disguised;
  joiner.nickname = "alice";
  disguised.nickname = "ev\x1b[8mil";
  const struct {
    Notification notification;
    const char* line;
  } cases[] = {
      {{0, "server restarts soon"}, "--- server restarts soon\n"},
      {{0, "\x1b]0;title\x07 soon\nJoin: bob"}, "--- ?]0;title? soon?Join: bob\n"},
      {{2, {}, &joiner}, "Join: alice\n"},
      {{2, {}, &disguised}, "Join: ev?[8mil\n"},
      {{2, {}, nullptr}, "Join: (unknown)\n"},
      {{9, "Welcome\nto the server"}, "Welcome\nto the server\n"},
      {{9, "\x1b[31mred\x1b[0m\r\nline \xc2\x9b" "2J\x7f"}, "?[31mred?[0m?\nline ?2J?\n"},
      {{3, "leaving", &joiner}, ""},
      {{12, "kicked", &joiner}, ""},
  };
  for (const auto& c : cases) {
    CaptureStdout();
    events.Notify(c.notification);
    EXPECT_EQ(GetCapturedStdout(), c.line) << "type " << c.notification.type;
  }
}

TEST(SessionEvents, CommandsAndRepliesReportOnlyFailuresOnStandardError) {
  SilcDataTransfer transfer;
  TransferEvents events(transfer);
  CommandReply reply;
  reply.command = 14;
  CaptureStderr();
  events.CommandFailed(14, 44);
  events.CommandReplied(true, reply);
  reply.status = 44;
  events.CommandReplied(false, reply);
  EXPECT_EQ(GetCapturedStderr(), "MyBot: COMMAND JOIN: Bad channel name\nMyBot: COMMAND REPLY JOIN: Bad channel name\n");
}

// The server's question is answered with the method it asked for; the passphrase goes only where it is asked
// for, and is wiped once the question is answered.
TEST(SessionEvents, AuthenticationFollowsWhatTheServerAsks) {
  struct Answer {
    bool success = false;
    AuthMethod method = AuthMethod::None;
    std::string data;
  };
  static Answer answer;
  const struct {
    AuthMethod requested;
    const char* passphrase;  // configured; null for none
    bool success;
    AuthMethod method;
    const char* data;
    const char* error;  // on standard error
  } cases[] = {
      {AuthMethod::None, "open sesame", true, AuthMethod::None, "", ""},
      {AuthMethod::PublicKey, "open sesame", true, AuthMethod::PublicKey, "", ""},
      {AuthMethod::PublicKey, nullptr, true, AuthMethod::PublicKey, "", ""},
      {AuthMethod::Passphrase, "open sesame", true, AuthMethod::Passphrase, "open sesame", ""},
      {AuthMethod::Passphrase, nullptr, false, AuthMethod::None, "",
       "MyBot: The server asks for a passphrase; give it in the server-passphrase setting\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.requested)) + (c.passphrase ? " with a passphrase" : ""));
    SilcDataTransfer transfer;
    if (c.passphrase != nullptr) transfer.serverPassphrase = silc::Secret(silc::AsBytes(c.passphrase));
    TransferEvents events(transfer);
    CaptureStderr();
    events.Authenticate({"h", 706}, c.requested,
                    [](bool success, AuthMethod m, ByteView data, void*) {
                      answer = {success, m, std::string(silc::AsText(data))};
                    },
                    nullptr);
    EXPECT_EQ(GetCapturedStderr(), c.error);
    EXPECT_EQ(answer.success, c.success);
    EXPECT_EQ(answer.method, c.method);
    EXPECT_EQ(answer.data, c.data);
    EXPECT_TRUE(transfer.serverPassphrase.Empty());
  }
}

class VerifyKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = std::filesystem::temp_directory_path() / ("kss-verify-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    transfer.keyDirectory = directory;
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  // The verdict for `key`, and what went to standard error.
  std::pair<bool, std::string> Verify(const silc::Bytes& presented) {
    CaptureStderr();
    const bool verdict = events.AcceptServerKey(server, presented);
    return {verdict, GetCapturedStderr()};
  }

  std::string directory;
  SilcDataTransfer transfer;
  TransferEvents events{transfer};
  ServerAddress server{"127.0.0.1", 7000};
  const silc::Bytes key{1, 2, 3, 4};
  const silc::Bytes otherKey{1, 2, 3, 5};
};

TEST_F(VerifyKeyTest, TheFirstServerKeyIsRecordedAndLaterOnlyThatKeyIsAccepted) {
  EXPECT_EQ(Verify(key), std::make_pair(true, std::string()));
  EXPECT_TRUE(std::filesystem::exists(ServerKeyPath(directory, server)));
  EXPECT_EQ(Verify(key), std::make_pair(true, std::string()));

  const auto [accepted, line] = Verify(otherKey);
  EXPECT_FALSE(accepted);
  EXPECT_NE(line.find("server 127.0.0.1 port 7000 differs"), std::string::npos) << line;

  server.port = 7001;  // another server has a record of its own
  EXPECT_TRUE(Verify(otherKey).first);
}

TEST_F(VerifyKeyTest, UnreadableRecordsAreRefused) {
  std::filesystem::create_directory(ServerKeyPath(directory, server));
  const auto [accepted, line] = Verify(key);
  EXPECT_FALSE(accepted);
  EXPECT_NE(line.find("Could not read the recorded public key of server 127.0.0.1 port 7000"), std::string::npos);
}

TEST_F(VerifyKeyTest, AKeyThatCannotBeRecordedIsAcceptedWithALine) {
  transfer.keyDirectory = directory + "/missing";
  const auto [accepted, line] = Verify(key);
  EXPECT_TRUE(accepted);
  EXPECT_NE(line.find("Could not record the public key of server 127.0.0.1 port 7000"), std::string::npos);
}

}  // namespace
}  // namespace Kestrova
