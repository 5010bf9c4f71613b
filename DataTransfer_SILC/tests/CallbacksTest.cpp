// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/Callbacks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DataTransfer_SILC/KeyFiles.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/wire/Names.h"

namespace Kestrova::callbacks {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

class FakeConnection final : public Connection {
 public:
  explicit FakeConnection(void* context) : context_(context) {}
  void* Context() const override { return context_; }
  ByteView LocalId() const override { return {}; }
  std::string_view ServerHost() const override { return "127.0.0.1"; }
  std::uint16_t ServerPort() const override { return 7000; }

 private:
  void* context_;
};

// Library messages may carry what a server sent (the text of a DISCONNECT): control characters are masked.
TEST(Callbacks, SayWritesTheLibraryMessageCutAfter199Characters) {
  const std::string longText(300, 'x');
  CaptureStdout();
  OnSay(nullptr, nullptr, MessageType::Error, "key file written");
  OnSay(nullptr, nullptr, MessageType::Info, longText);
  OnSay(nullptr, nullptr, MessageType::Error, "closed: \x1b[2Jbye\nMyBot: fake");
  EXPECT_EQ(GetCapturedStdout(), "MyBot: key file written\nMyBot: " + longText.substr(0, 199) +
                                     "\nMyBot: closed: ?[2Jbye?MyBot: fake\n");
}

TEST(Callbacks, TheServersClosingWordsAreShownMasked) {
  SilcDataTransfer transfer;
  CaptureStdout();
  transfer.OnDisconnected(0, "bye\x1b[2J\nMyBot: fake");
  transfer.OnDisconnected(0, "");
  const std::string status(silc::wire::StatusText(0));
  EXPECT_EQ(GetCapturedStdout(), "MyBot: " + status + ":bye?[2J?MyBot: fake\nMyBot: " + status + ":(no message)\n");
}

// Server and peer text has its control characters masked, so that nothing in it acts on the terminal; only the
// message of the day keeps its line ends.
TEST(Callbacks, NotifyWritesNoticesJoinsAndTheMessageOfTheDayOnly) {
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
    OnNotify(nullptr, nullptr, c.notification);
    EXPECT_EQ(GetCapturedStdout(), c.line) << "type " << c.notification.type;
  }
}

TEST(Callbacks, CommandReportsOnlyFailuresOnStandardError) {
  CaptureStderr();
  OnCommand(nullptr, nullptr, true, 14, 0);
  OnCommand(nullptr, nullptr, false, 14, 44);
  EXPECT_EQ(GetCapturedStderr(), "MyBot: COMMAND JOIN: Bad channel name\n");
}

TEST(Callbacks, QuestionsAreAnsweredAtOnce) {
  int context = 0;
  static bool authSuccess = false;
  static AuthMethod method = AuthMethod::PublicKey;
  static std::size_t authBytes = 99;
  static void* seenContext = nullptr;
  OnGetAuthMethod(nullptr, nullptr, "h", 706, AuthMethod::PublicKey,
                  [](bool success, AuthMethod m, ByteView data, void* c) {
                    authSuccess = success, method = m, authBytes = data.size(), seenContext = c;
                  },
                  &context);
  EXPECT_TRUE(authSuccess);
  EXPECT_EQ(method, AuthMethod::None);
  EXPECT_EQ(authBytes, 0u);
  EXPECT_EQ(seenContext, &context);

  static std::size_t passphraseBytes = 99;
  seenContext = nullptr;
  OnAskPassphrase(nullptr, nullptr, [](ByteView p, void* c) { passphraseBytes = p.size(), seenContext = c; }, &context);
  EXPECT_EQ(passphraseBytes, 0u);
  EXPECT_EQ(seenContext, &context);

  EXPECT_FALSE(OnKeyAgreement(nullptr, nullptr, nullptr, "h", 1));
}

// The server's question is answered with the method it asked for; the passphrase goes only where it is asked
// for, and is wiped once the question is answered.
TEST(Callbacks, AuthenticationFollowsWhatTheServerAsks) {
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
    FakeConnection conn(&transfer);
    CaptureStderr();
    OnGetAuthMethod(nullptr, &conn, "h", 706, c.requested,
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
    transfer.serverAddress = {"127.0.0.1", 7000};
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  // The verdict for `key`, and what went to standard error.
  std::pair<bool, std::string> Verify(const silc::Bytes& presented, PeerType peer = PeerType::Server) {
    static bool verdict;
    verdict = false;
    CaptureStderr();
    OnVerifyPublicKey(nullptr, &conn, peer, presented, 1, [](bool accepted, void*) { verdict = accepted; }, nullptr);
    return {verdict, GetCapturedStderr()};
  }

  std::string directory;
  SilcDataTransfer transfer;
  FakeConnection conn{&transfer};
  const silc::Bytes key{1, 2, 3, 4};
  const silc::Bytes otherKey{1, 2, 3, 5};
};

TEST_F(VerifyKeyTest, TheFirstServerKeyIsRecordedAndLaterOnlyThatKeyIsAccepted) {
  EXPECT_EQ(Verify(key), std::make_pair(true, std::string()));
  EXPECT_TRUE(std::filesystem::exists(ServerKeyPath(directory, transfer.serverAddress)));
  EXPECT_EQ(Verify(key), std::make_pair(true, std::string()));

  const auto [accepted, line] = Verify(otherKey);
  EXPECT_FALSE(accepted);
  EXPECT_NE(line.find("server 127.0.0.1 port 7000 differs"), std::string::npos) << line;

  transfer.serverAddress.port = 7001;  // another server has a record of its own
  EXPECT_TRUE(Verify(otherKey).first);
}

TEST_F(VerifyKeyTest, KeysOfOtherPeersAndUnreadableRecordsAreRefused) {
  EXPECT_FALSE(Verify(key, PeerType::Client).first);
  EXPECT_FALSE(std::filesystem::exists(ServerKeyPath(directory, transfer.serverAddress)));

  std::filesystem::create_directory(ServerKeyPath(directory, transfer.serverAddress));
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
}  // namespace Kestrova::callbacks
