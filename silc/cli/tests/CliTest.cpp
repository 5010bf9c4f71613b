// SPDX-License-Identifier: Apache-2.0
// silc-client as a process against the local server: exit statuses, and one instance hearing another.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

#include "server/tests/ServerProcess.h"
#include "silc/keys/KeyFiles.h"

#ifndef SILC_CLIENT_PATH
#error "SILC_CLIENT_PATH must name the silc-client executable"
#endif

namespace silc::cli {
namespace {

using namespace std::chrono_literals;

// silc-client run with arguments, its standard output and error in files, its standard input empty or a pipe the
// test writes to; stopped by its PID.
class CliProcess {
 public:
  enum class Input { Empty, Pipe };

  CliProcess(const std::string& dir, const std::string& name, std::vector<std::string> args,
             Input input = Input::Empty)
      : out_(dir + "/" + name + ".out") {
    args.insert(args.begin(), SILC_CLIENT_PATH);
    int pipeEnds[2] = {-1, -1};
    if (input == Input::Pipe && ::pipe(pipeEnds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      if (!std::freopen(out_.c_str(), "w", stdout) || !std::freopen((out_ + ".err").c_str(), "w", stderr))
        ::_exit(127);
      if (input == Input::Pipe ? ::dup2(pipeEnds[0], STDIN_FILENO) < 0 : !std::freopen("/dev/null", "r", stdin))
        ::_exit(127);
      if (input == Input::Pipe) ::close(pipeEnds[1]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    if (input == Input::Pipe) {
      ::close(pipeEnds[0]);
      input_ = pipeEnds[1];
    }
  }
  ~CliProcess() {
    EndInput();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Writes to the pipe on its standard input (less than a pipe holds, so that it never waits).
  void Write(const std::string& text) const {
    ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void EndInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  // The exit status, or -1 when the process did not end within the limit.
  int Wait(std::chrono::seconds limit = 30s) {
    auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

  std::string Output() const { return Read(out_); }
  std::string Errors() const { return Read(out_ + ".err"); }

  bool WaitForOutput(const std::string& text, std::chrono::seconds limit = 20s) const {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (Output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

 private:
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string out_;
  pid_t pid_ = -1;
  int input_ = -1;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/silc-cli-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::vector<std::string> Args(std::vector<std::string> more) {
    std::vector<std::string> args = {"--server", "127.0.0.1:" + std::to_string(server.Port()), "--key-dir", dir};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  server::testing::ServerProcess server;
  std::string dir;
};

TEST_F(CliTest, OneInstanceHearsAnother) {
  ASSERT_TRUE(server.Running());
  CliProcess listener(dir, "listener", Args({"--channel", "kss", "--nick", "lis", "--count", "4", "--timeout", "30"}));
  ASSERT_TRUE(listener.WaitForOutput("Joined kss")) << listener.Errors() << server.Log();
  CliProcess sender(dir, "sender", Args({"--channel", "kss", "--nick", "snd", "--send", "hello there", "--data",
                                         "<chunk id='1'/>", "--data",
                                         "Content-Type: application/x-kss\r\n\r\n<chunk>\nline\x1b[2J</chunk>"}));
  EXPECT_EQ(sender.Wait(), 0) << sender.Errors();
  CliProcess signer(dir, "signer", Args({"--channel", "kss", "--nick", "sig", "--sign", "--send", "vouched for"}));
  EXPECT_EQ(signer.Wait(), 0) << signer.Errors();
  EXPECT_EQ(listener.Wait(), 0) << listener.Errors();
  std::string heard = listener.Output();
  EXPECT_NE(heard.find("Join: snd"), std::string::npos) << heard;
  EXPECT_NE(heard.find("<snd> hello there\n"), std::string::npos) << heard;
  EXPECT_NE(heard.find("<snd> [data, 15 bytes] <chunk id='1'/>\n"), std::string::npos) << heard;
  // A MIME entity on one line: its content type, body length and body, control characters masked.
  EXPECT_NE(heard.find("<snd> [application/x-kss, 24 bytes] <chunk>?line?[2J</chunk>\n"), std::string::npos) << heard;
  EXPECT_NE(heard.find("<sig> [signed, verified "), std::string::npos) << heard;
  EXPECT_NE(heard.find("] vouched for\n"), std::string::npos) << heard;
}

// A file longer than one channel message leaves in fragments and shows once, whole; the line sent after it stays
// behind it.
TEST_F(CliTest, AFileLargerThanOneMessageArrivesWholeBeforeTheLineAfterIt) {
  ASSERT_TRUE(server.Running());
  const std::string body(200000, 'z');
  std::ofstream(dir + "/big.mime", std::ios::binary) << "Content-Type: text/plain\r\n\r\n" << body;
  CliProcess listener(dir, "listener", Args({"--channel", "kss", "--nick", "lis", "--count", "2", "--timeout", "30"}));
  ASSERT_TRUE(listener.WaitForOutput("Joined kss")) << listener.Errors() << server.Log();
  CliProcess sender(dir, "sender", Args({"--channel", "kss", "--nick", "snd", "--data-file", dir + "/big.mime",
                                         "--send", "after"}));
  EXPECT_EQ(sender.Wait(), 0) << sender.Errors();
  EXPECT_EQ(listener.Wait(), 0) << listener.Errors();
  const std::string heard = listener.Output();
  const std::size_t file = heard.find("<snd> [text/plain, 200000 bytes] " + body + "\n");
  EXPECT_NE(file, std::string::npos) << heard.substr(heard.find("<snd>"), 100);
  EXPECT_GT(heard.find("<snd> after\n"), file);
  EXPECT_EQ(listener.Errors(), "");
}

TEST_F(CliTest, MakesItsKeyDirectoryAndPairOnceAndKeepsThem) {
  ASSERT_TRUE(server.Running());
  const std::string keys = dir + "/new/keys";
  std::vector<std::string> args = {"--server", "127.0.0.1:" + std::to_string(server.Port()), "--key-dir", keys};
  CliProcess first(dir, "first", args);
  ASSERT_EQ(first.Wait(), 0) << first.Errors();
  EXPECT_EQ(first.Errors().find("cannot"), std::string::npos) << first.Errors();
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::status(keys).permissions() & fs::perms::all, fs::perms::owner_all);
  const auto made = fs::last_write_time(keys + "/silc-client.prv");

  const std::string privateKey = keys + "/silc-client.prv";
  ASSERT_EQ(::chmod(privateKey.c_str(), 0644), 0);  // used, with a word on how to close it
  CliProcess second(dir, "second", args);
  ASSERT_EQ(second.Wait(), 0) << second.Errors();
  EXPECT_EQ(fs::last_write_time(privateKey), made);
  EXPECT_NE(second.Errors().find("warning: the private key file " + privateKey + " is open to other users"),
            std::string::npos)
      << second.Errors();
  EXPECT_NE(second.Errors().find("chmod 600 " + privateKey + "\n"), std::string::npos) << second.Errors();

  fs::remove(keys + "/silc-client.pub");  // a pair that no longer loads is refused, never replaced
  CliProcess third(dir, "third", args);
  EXPECT_EQ(third.Wait(), 1);
  EXPECT_EQ(fs::last_write_time(privateKey), made);
  EXPECT_NE(third.Errors().find("no key pair: " + keys + "/silc-client.pub: missing"), std::string::npos)
      << third.Errors();
}

TEST_F(CliTest, ExitStatusSaysHowFarItGot) {
  ASSERT_TRUE(server.Running());
  std::uint16_t closedPort = server.Port();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"help", {"--help"}, 0},
      {"usage", {"--bogus"}, 2},
      {"refused nickname", Args({"--nick", "two words"}), 2},
      {"connect only", Args({}), 0},
      {"too few messages", Args({"--channel", "quiet", "--count", "1", "--timeout", "1"}), 4},
      {"unreadable data file", Args({"--channel", "quiet", "--data-file", dir + "/no-such-file"}), 2},
  };
  for (const Case& c : cases) {
    CliProcess run(dir, c.name, c.args);
    EXPECT_EQ(run.Wait(), c.status) << c.name << ": " << run.Errors();
  }
  server.Stop();
  CliProcess refused(dir, "refused", {"--server", "127.0.0.1:" + std::to_string(closedPort), "--key-dir", dir});
  EXPECT_EQ(refused.Wait(), 1) << refused.Errors();
}

// Lines that never go out end the run with status 5 and a line that says so: on a channel that is not private
// (founded by a member without the secret), and when the channel is not joined at all (status 3 then).
TEST_F(CliTest, LinesThatNeverGoOutAreSaid) {
  ASSERT_TRUE(server.Running());
  const std::string secret = dir + "/secret";
  std::ofstream(secret) << "s3cret\n";
  CliProcess founder(dir, "founder", Args({"--channel", "open", "--nick", "fnd", "--count", "1", "--timeout", "20"}));
  ASSERT_TRUE(founder.WaitForOutput("Joined open")) << founder.Errors() << server.Log();
  CliProcess keeper(dir, "keeper", Args({"--channel", "open", "--nick", "kpr", "--channel-secret-file", secret,
                                         "--send", "kept", "--send", "back"}));
  EXPECT_EQ(keeper.Wait(), 5) << keeper.Errors();
  EXPECT_NE(keeper.Errors().find("open is not private"), std::string::npos) << keeper.Errors();
  CliProcess unwelcome(dir, "unwelcome", Args({"--channel", "a\x07" "b", "--send", "one", "--send", "two"}));
  EXPECT_EQ(unwelcome.Wait(), 3) << unwelcome.Errors();
  EXPECT_NE(unwelcome.Errors().find("silc-client: 2 lines were not sent: the channel was not joined\n"),
            std::string::npos)
      << unwelcome.Errors();
  CliProcess closer(dir, "closer", Args({"--channel", "open", "--nick", "cls", "--send", "bye"}));
  EXPECT_EQ(closer.Wait(), 0) << closer.Errors();
  EXPECT_EQ(founder.Wait(), 0) << founder.Errors();
  EXPECT_EQ(founder.Output().find("kept"), std::string::npos) << founder.Output();
}

// With the same secret file, two instances hear each other on a channel the first made private; an instance
// without the secret, on the same channel, hears nothing.
TEST_F(CliTest, ChannelSecretKeepsLinesAmongThoseWhoShareIt) {
  ASSERT_TRUE(server.Running());
  const std::string secret = dir + "/secret";
  std::ofstream(secret) << "s3cret\n";
  CliProcess founder(dir, "founder", Args({"--channel", "priv", "--nick", "fnd", "--channel-secret-file", secret,
                                           "--count", "1", "--timeout", "30"}));
  ASSERT_TRUE(founder.WaitForOutput("Joined priv")) << founder.Errors() << server.Log();
  CliProcess outsider(dir, "outsider", Args({"--channel", "priv", "--nick", "out", "--count", "1", "--timeout", "6"}));
  ASSERT_TRUE(outsider.WaitForOutput("Joined priv")) << outsider.Errors() << server.Log();
  CliProcess mate(dir, "mate", Args({"--channel", "priv", "--nick", "mat", "--channel-secret-file", secret, "--send",
                                     "between us"}));
  EXPECT_EQ(mate.Wait(), 0) << mate.Errors();
  EXPECT_EQ(founder.Wait(), 0) << founder.Errors();
  EXPECT_NE(founder.Output().find("<mat> between us\n"), std::string::npos) << founder.Output();
  EXPECT_EQ(outsider.Wait(), 4) << outsider.Errors();
  EXPECT_EQ(outsider.Output().find("between us"), std::string::npos) << outsider.Output();
  EXPECT_EQ(founder.Errors().find("s3cret"), std::string::npos);
}

// Against servers that admit only some clients, silc-client answers what each asks for: the passphrase of
// --server-passphrase-file, or a signature with its key pair; a refusal says what was refused.
TEST_F(CliTest, AuthenticatesAsTheServerAsks) {
  const std::string passphrase = dir + "/passphrase", wrong = dir + "/wrong", allowed = dir + "/allowed";
  std::ofstream(passphrase) << "open sesame\n";
  std::ofstream(wrong) << "open sesam\n";
  std::filesystem::create_directories(allowed);
  // The first run makes the key pair (the server is gone, so it connects nowhere); its public key is allowed.
  const std::string known = dir + "/known", stranger = dir + "/stranger";
  server.Stop();
  CliProcess making(dir, "making", {"--server", "127.0.0.1:" + std::to_string(server.Port()), "--key-dir", known});
  ASSERT_EQ(making.Wait(), 1) << making.Errors();
  std::filesystem::copy_file(known + "/silc-client.pub", allowed + "/known.pub");

  server::testing::ServerProcess byPassphrase({"--passphrase-file", passphrase});
  server::testing::ServerProcess byKey({"--allowed-keys", allowed});
  ASSERT_TRUE(byPassphrase.Running() && byKey.Running());
  const struct {
    const char* name;
    const server::testing::ServerProcess& server;
    std::vector<std::string> args;
    int status;
    const char* error;  // a line on standard error
  } cases[] = {
      {"passphrase", byPassphrase, {"--server-passphrase-file", passphrase}, 0, ""},
      {"wrong passphrase", byPassphrase, {"--server-passphrase-file", wrong}, 1,
       "silc-client: the server refused the passphrase of --server-passphrase-file\n"},
      {"no passphrase", byPassphrase, {}, 1,
       "silc-client: the server asks for a passphrase; give it with --server-passphrase-file\n"},
      {"allowed key", byKey, {"--key-dir", known}, 0, ""},
      {"unknown key", byKey, {"--key-dir", stranger}, 1,
       "silc-client: the server refused our public key "},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--server", "127.0.0.1:" + std::to_string(c.server.Port())};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (c.args.empty() || c.args[0] != "--key-dir") args.insert(args.end(), {"--key-dir", known});
    CliProcess run(dir, c.name, args);
    EXPECT_EQ(run.Wait(), c.status) << c.name << ": " << run.Errors();
    EXPECT_NE(run.Errors().find(c.error), std::string::npos) << c.name << ": " << run.Errors();
    EXPECT_EQ(run.Errors().find("open sesam"), std::string::npos) << c.name;
  }
}

// Without --send, lines come from standard input, here a pipe: each is sent as it arrives, a line longer than one
// message in pieces, and the commands act: private messages both ways, a nickname change, the member list, an
// unknown command refused, /quit. The end of the input ends the run.
TEST_F(CliTest, LinesFromAPipeAndItsCommands) {
  ASSERT_TRUE(server.Running());
  CliProcess listener(dir, "listener", Args({"--channel", "kss", "--nick", "lis", "--timeout", "30"}),
                      CliProcess::Input::Pipe);
  ASSERT_TRUE(listener.WaitForOutput("Joined kss")) << listener.Errors() << server.Log();
  CliProcess sender(dir, "sender", Args({"--channel", "kss", "--nick", "snd", "--timeout", "30"}),
                    CliProcess::Input::Pipe);
  ASSERT_TRUE(sender.WaitForOutput("Members: @lis, snd\n")) << sender.Errors() << sender.Output();
  const std::string longLine = std::string(32 * 1024, 'x') + "yz";
  sender.Write("hello\n/msg LIS psst\n/nick snd2\nafter the rename\n" + longLine + "\n/names\n/bogus\n//slash\n");
  ASSERT_TRUE(listener.WaitForOutput("<snd2> /slash\n")) << listener.Output() << listener.Errors();
  listener.Write("/msg snd2 back at you\n/quit see you\n");
  EXPECT_EQ(listener.Wait(), 0) << listener.Errors();
  ASSERT_TRUE(sender.WaitForOutput("Signoff: lis see you\n")) << sender.Output();
  sender.EndInput();
  EXPECT_EQ(sender.Wait(), 0) << sender.Errors();

  const std::string heard = listener.Output();
  for (const std::string& line :
       std::vector<std::string>{"<snd> hello\n", "*snd* psst\n", "Nick: snd is now snd2\n", "<snd2> after the rename\n",
        "<snd2> " + longLine.substr(0, 32 * 1024) + "\n<snd2> yz\n"})
    EXPECT_NE(heard.find(line), std::string::npos) << line.substr(0, 40) << " in " << heard.substr(0, 2000);
  EXPECT_LT(heard.find("*snd* psst"), heard.find("<snd2> after the rename"));
  const std::string said = sender.Output();
  for (const char* line : {"Nick: you are now snd2\n", "Members: @lis, snd2\n", "*lis* back at you\n"})
    EXPECT_NE(said.find(line), std::string::npos) << line << " in " << said;
  EXPECT_EQ(sender.Errors(), "silc-client: unknown command /bogus; the commands are /nick NAME, /msg NICK TEXT, "
                             "/names and /quit [MESSAGE], and a line that begins with // is sent without its "
                             "first /\n");
}

// The key a server presents first is recorded; a server on that address with another key is refused, with both
// fingerprints, until the record is removed.
TEST_F(CliTest, RefusesAServerWhoseKeyChanged) {
  ASSERT_TRUE(server.Running());
  const std::uint16_t port = server.Port();
  const std::vector<std::string> args = {"--server", "127.0.0.1:" + std::to_string(port), "--key-dir", dir};
  auto fingerprintOf = [](const server::testing::ServerProcess& s) {
    auto key = keys::LoadPublicKey(s.Dir() + "/silc-local-server.pub");
    return key ? keys::FingerprintText(key->Fingerprint()) : key.ErrorText();
  };
  const std::string record = dir + "/silc-client-server.127.0.0.1." + std::to_string(port) + ".pub";
  CliProcess first(dir, "first", args);
  ASSERT_EQ(first.Wait(), 0) << first.Errors();
  EXPECT_NE(first.Output().find("Recorded the key of server 127.0.0.1:" + std::to_string(port) + ", fingerprint " +
                                fingerprintOf(server) + ", in " + record + "\n"),
            std::string::npos)
      << first.Output();
  CliProcess again(dir, "again", args);
  ASSERT_EQ(again.Wait(), 0) << again.Errors();
  EXPECT_EQ(again.Output().find("Recorded"), std::string::npos) << again.Output();

  const std::string original = fingerprintOf(server);
  server.Stop();
  server::testing::ServerProcess impostor({"--port", std::to_string(port)});
  ASSERT_TRUE(impostor.Running());
  ASSERT_NE(fingerprintOf(impostor), original);
  CliProcess refused(dir, "refused", args);
  EXPECT_EQ(refused.Wait(), 1);
  EXPECT_NE(refused.Errors().find("silc-client: the key of server 127.0.0.1:" + std::to_string(port) +
                                  " has changed: " + record + " holds the key with fingerprint " + original +
                                  ", the server presents " + fingerprintOf(impostor) +
                                  "; connection refused. If the server's key was replaced on purpose, remove " +
                                  record + " and connect again\n"),
            std::string::npos)
      << refused.Errors();
  EXPECT_EQ(refused.Output().find("Joined"), std::string::npos);

  std::filesystem::remove(record);
  CliProcess renewed(dir, "renewed", args);
  EXPECT_EQ(renewed.Wait(), 0) << renewed.Errors();
  EXPECT_NE(renewed.Output().find("fingerprint " + fingerprintOf(impostor)), std::string::npos) << renewed.Output();
}

}  // namespace
}  // namespace silc::cli
