// SPDX-License-Identifier: Apache-2.0
// The server as a service manager and an operator run it: SIGHUP reads the settings again, the service manager
// hears when the server is ready and while it reloads, and its lines suit the journal.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/tests/ChildProcess.h"
#include "server/tests/ScriptedClient.h"
#include "server/tests/ServerProcess.h"
#include "silc/wire/Registration.h"

#ifndef SILC_LOCAL_SERVER_PATH
#error "SILC_LOCAL_SERVER_PATH must name the server executable"
#endif

namespace silc::server::testing {
namespace {

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/silc-service-test-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Write(const std::string& name, const std::string& text, mode_t mode = 0600) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }

  std::string dir;
};

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits (at most 10 s) until the server has logged `text`.
bool LogHas(const ServerProcess& server, const std::string& text) {
  for (int i = 0; i < 1000; ++i) {
    if (server.LogCount(text) > 0) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::string MotdOf(ScriptedClient& client) {
  auto motd = client.WaitForNotify(wire::NotifyType::Motd);
  if (!motd) return "(none)";
  auto decoded = wire::DecodeNotify(motd->data);
  return std::string(AsText(decoded->arguments.Get(1).value_or(ByteView{})));
}

TEST_F(ServiceTest, SighupTakesWhatCanChangeAndSaysWhatWaitsForARestart) {
  const std::string config = Write("server.conf", "motd = first\n");
  ServerProcess server({"--config", config});
  ASSERT_TRUE(server.Running());
  ScriptedClient early(server.Port());
  ASSERT_TRUE(early.Register("early"));
  EXPECT_EQ(MotdOf(early), "first");

  Write("server.conf", "motd = second\nserver-name = renamed.example\nverbose = yes\nmax-connections = 50\n");
  server.Signal(SIGHUP);
  ASSERT_TRUE(LogHas(server, "reload: done")) << server.Log();
  const std::string reloaded = server.Log();
  EXPECT_NE(reloaded.find("reload: motd: changed"), std::string::npos) << reloaded;
  EXPECT_NE(reloaded.find("reload: max-connections: 256 -> 50"), std::string::npos) << reloaded;
  EXPECT_NE(reloaded.find("reload: server-name changed ('' -> 'renamed.example'): takes effect after a restart"),
            std::string::npos)
      << reloaded;
  ScriptedClient late(server.Port());
  ASSERT_TRUE(late.Register("late"));
  EXPECT_EQ(MotdOf(late), "second");
  // The client from before the reload is still served, and packet lines now show.
  Bytes serverId = wire::EncodeIdPayload(early.ServerId());
  EXPECT_TRUE(early.Command(wire::CommandId::Ping, {{1, serverId}}));
  EXPECT_NE(server.Log().find("received", reloaded.size()), std::string::npos);

  // Settings that do not parse change nothing, and the server goes on.
  Write("server.conf", "motd = third\nnot a setting\n");
  server.Signal(SIGHUP);
  ASSERT_TRUE(LogHas(server, "server.conf:2: expected 'key = value', not 'not a setting'; the settings stay as they "
                             "were"))
      << server.Log();
  ScriptedClient last(server.Port());
  ASSERT_TRUE(last.Register("last"));
  EXPECT_EQ(MotdOf(last), "second");
  EXPECT_EQ(server.Stop(), 0);
}

TEST_F(ServiceTest, TellsTheServiceManagerWhenReadyWhileReloadingAndWhenStopping) {
  const std::string socketPath = dir + "/notify";
  Fd notifications(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(notifications.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const auto next = [&]() -> std::string {
    pollfd ready{notifications.Get(), POLLIN, 0};
    if (::poll(&ready, 1, 10000) != 1) return "(nothing)";
    char text[512];
    const ssize_t n = ::recv(notifications.Get(), text, sizeof text, 0);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : "(nothing)";
  };

  ServerProcess server({}, {"NOTIFY_SOCKET=" + socketPath});
  ASSERT_TRUE(server.Running());
  const std::string ready = "READY=1\nSTATUS=listening on 127.0.0.1 port " + std::to_string(server.Port());
  EXPECT_EQ(next(), ready);
  ScriptedClient client(server.Port());
  EXPECT_TRUE(client.Register("first"));

  server.Signal(SIGHUP);
  EXPECT_TRUE(next().starts_with("RELOADING=1\n"));
  EXPECT_EQ(next(), ready);
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_TRUE(next().starts_with("STOPPING=1\n"));
}

// Standard error is the journal when JOURNAL_STREAM names its device and inode: every line then starts with its
// syslog priority, and carries no time stamp of its own. A client's text cannot start a line of its own.
TEST_F(ServiceTest, LinesToTheJournalCarryTheirPriorityInsteadOfATimeStamp) {
  const std::string passphrase = Write("passphrase", "open sesame\n", 0644);
  const struct {
    const char* label;
    std::vector<std::string> options;
    bool journal;
    int exit;
    std::vector<std::string> lines;  // lines the log holds
  } cases[] = {
      {"serving",
       {"--passphrase-file", passphrase},
       true,
       0,
       {"<4>startup: warning: the passphrase file " + passphrase + " is open to other users",
        ": client disconnected: bye?<0>forged?", "<6>signal: Terminated, shutting down"}},
      {"failing to start", {"--allowed-keys", dir + "/missing"}, true, 1,
       {"<3>silc-local-server: allowed keys: cannot read the directory " + dir + "/missing"}},
      {"not the journal", {"--passphrase-file", passphrase}, false, 0, {"Z signal: Terminated, shutting down"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string log = Write("server.log", "");
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    const std::string stream = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino + (c.journal ? 0 : 1));
    std::vector<std::string> argv = {SILC_LOCAL_SERVER_PATH, "--port", "0", "--ready-file", dir + "/ready"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    std::filesystem::remove(dir + "/ready");
    ChildProcess server({argv, dir, "", "", log, {"JOURNAL_STREAM=" + stream}});
    for (int i = 0; i < 2000 && !std::filesystem::exists(dir + "/ready") && !server.Wait(10ms); ++i) {
    }
    if (c.exit == 0) {
      ScriptedClient client(static_cast<std::uint16_t>(std::stoi(Read(dir + "/ready"))));
      client.authentication.passphrase = "open sesame";
      ASSERT_TRUE(client.Register("journal"));
      client.SendPacket(wire::PacketType::Disconnect, wire::EncodeDisconnect(0, "bye\n<0>forged\n"), client.ServerId());
      client.WaitForClose();
    }
    EXPECT_EQ(server.Stop(), c.exit);
    const std::string text = Read(log);
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << text;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      EXPECT_EQ(line.starts_with("<"), c.journal) << line;
  }
}

}  // namespace
}  // namespace silc::server::testing
