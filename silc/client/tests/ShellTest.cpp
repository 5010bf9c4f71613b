// SPDX-License-Identifier: Apache-2.0
// The socket shell over loopback: refused connections, a whole session through a real socket (with a name
// look-up), and output that the socket could not take at once.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "silc/client/Client.h"
#include "silc/client/OutputDrain.h"
#include "silc/client/tests/Recorder.h"
#include "silc/client/tests/ScriptedServer.h"
#include "silc/keys/KeyFiles.h"

namespace silc::client::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A loopback listener on a free port.
class Listener {
 public:
  explicit Listener(int family, int backlog = 4) {
    fd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t length = Fill(family, address, 0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, backlog) != 0) {
      Close();
      return;
    }
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                    : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  }
  ~Listener() { Close(); }

  static socklen_t Fill(int family, sockaddr_storage& address, std::uint16_t port) {
    if (family == AF_INET) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
      v4->sin_family = AF_INET;
      v4->sin_port = htons(port);
      v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      return sizeof(sockaddr_in);
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    v6->sin6_addr = in6addr_loopback;
    return sizeof(sockaddr_in6);
  }

  bool Ok() const { return fd_ >= 0; }
  std::uint16_t Port() const { return port_; }
  int Accept() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return -1;
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// Runs client passes until done() or a wall-clock limit; the limit only stops a broken test from hanging.
template <class Done, class Between>
void RunUntil(Client& client, Done done, Between between) {
  auto limit = Clock::now() + std::chrono::seconds(20);
  while (!done() && Clock::now() < limit) {
    client.RunOnce();
    between();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LibraryInit());
    client = Client::Create(RecordingOperations(), nullptr, &rec);
    client->SetUserName("alice");
    ASSERT_TRUE(client->Init());
    dir = ::testing::TempDir() + "shell-keys-" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    ASSERT_TRUE(keys::SaveKeyPair(ClientKeyPair(), dir + "/k.pub", dir + "/k.prv", "").Ok());
    ASSERT_TRUE(client->LoadKeyPair(dir + "/k.pub", dir + "/k.prv", ""));
  }
  void TearDown() override {
    if (peer >= 0) ::close(peer);
    std::remove((dir + "/k.pub").c_str());
    std::remove((dir + "/k.prv").c_str());
    ::rmdir(dir.c_str());
  }

  // Carries bytes between the accepted socket and the scripted server; reading can be paused.
  void Bridge(Listener& listener) {
    if (peer < 0) peer = listener.Accept();
    if (peer < 0) return;
    std::uint8_t buffer[65536];
    for (int i = 0; i < 64 && reading; ++i) {
      ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN)) {  // the client ended its stream: the server closes too
        ::close(peer);
        peer = -1;
        return;
      }
      if (n < 0) break;
      server.Receive(ByteView(buffer, static_cast<std::size_t>(n)));
    }
    Bytes out = server.TakeOutput();
    for (std::size_t sent = 0; sent < out.size();) {
      ssize_t n = ::send(peer, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<std::size_t>(n);
      else {
        pollfd p{peer, POLLOUT, 0};
        ::poll(&p, 1, 100);
      }
    }
  }

  // Connects through the listener and joins the scripted server's channel.
  ChannelEntry* JoinThrough(Listener& listener, Connection*& conn) {
    conn = client->ConnectToServer("localhost", listener.Port(), this);
    RunUntil(*client, [&] { return !rec.connected.empty(); }, [&] { Bridge(listener); });
    if (rec.connected != std::vector<ConnectionStatus>{ConnectionStatus::Success}) return nullptr;
    Bytes ownId = EncodeClientIdPayload(*conn);
    client->SendCommand(conn, 14, 0, {{1, AsBytes("chat")}, {2, ownId}});
    RunUntil(*client, [&] { return !rec.replies.empty(); }, [&] { Bridge(listener); });
    return rec.replies.empty() ? nullptr : rec.replies[0].channel;
  }

  std::size_t ChannelMessagesReceived() const {
    std::size_t n = 0;
    for (const auto& p : server.received) n += p.type == wire::PacketType::ChannelMessage;
    return n;
  }

  Recorder rec;
  std::unique_ptr<Client> client;
  ScriptedServer server;
  std::string dir;
  int peer = -1;
  bool reading = true;
};

TEST_F(ShellTest, RefusedPortGivesAnErrorStatus) {
  rec.closeOnFailure = true;  // as an application does, inside the callback
  for (int family : {AF_INET, AF_INET6}) {
    std::uint16_t port;
    {
      Listener closed(family);
      if (!closed.Ok()) continue;  // no IPv6 loopback here
      port = closed.Port();
    }
    rec.connected.clear();
    client->ConnectToServer(family == AF_INET ? "127.0.0.1" : "::1", port, nullptr);
    RunUntil(*client, [&] { return !rec.connected.empty(); }, [] {});
    EXPECT_EQ(rec.connected, std::vector<ConnectionStatus>{ConnectionStatus::Error}) << family;
  }
}

// A listener whose queue is full drops new connection attempts, so the connect never completes.
TEST_F(ShellTest, ConnectThatNeverCompletesTimesOut) {
  Listener full(AF_INET, 0);
  ASSERT_TRUE(full.Ok());
  std::vector<int> fillers;
  for (int i = 0; i < 3; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t length = Listener::Fill(AF_INET, address, full.Port());
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
    fillers.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ClientParams params;
  params.connectTimeoutSeconds = 1;
  auto impatient = Client::Create(RecordingOperations(), &params, &rec);
  impatient->Init();
  impatient->ConnectToServer("127.0.0.1", full.Port(), nullptr);
  RunUntil(*impatient, [&] { return !rec.connected.empty(); }, [] {});
  EXPECT_EQ(rec.connected, std::vector<ConnectionStatus>{ConnectionStatus::ErrorTimeout});
  for (int fd : fillers) ::close(fd);
}

TEST_F(ShellTest, SessionThroughALoopbackSocketFlushesWhatTheSocketCouldNotTake) {
  Listener listener(AF_INET);
  ASSERT_TRUE(listener.Ok());
  wire::ClientId bob = MakeClientId(2);
  server.AddMember(bob, "bob");
  Connection* conn = nullptr;
  ChannelEntry* channel = JoinThrough(listener, conn);
  ASSERT_NE(channel, nullptr) << server.failure;
  EXPECT_EQ(rec.lastConnection, conn);
  EXPECT_EQ(conn->Context(), this);
  ASSERT_EQ(rec.replies.size(), 1u);

  // Far more than the socket buffers hold, sent while the server does not read.
  reading = false;
  const int kMessages = 160;
  std::string big(60000, 'x');
  for (int i = 0; i < kMessages; ++i) ASSERT_TRUE(client->SendChannelMessage(conn, channel, 0x0080, AsBytes(big)));
  for (int i = 0; i < 5; ++i) client->RunOnce();
  // Only passes from now on: nothing is sent any more, the rest must still go out.
  reading = true;
  RunUntil(*client, [&] { return ChannelMessagesReceived() == kMessages; }, [&] { Bridge(listener); });
  EXPECT_EQ(ChannelMessagesReceived(), static_cast<std::size_t>(kMessages));
  auto last = server.OpenMessage(*server.Last(wire::PacketType::ChannelMessage));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->data.size(), big.size());

  server.RelayMessage(bob, 0, "over the socket");
  RunUntil(*client, [&] { return !rec.messages.empty(); }, [&] { Bridge(listener); });
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0].text, "over the socket");

  // The server goes away: the application hears of it once.
  ::close(peer);
  peer = -1;
  listener.Close();
  RunUntil(*client, [&] { return !rec.disconnected.empty(); }, [] {});
  EXPECT_EQ(rec.disconnected.size(), 1u);
}

// A server that goes silent on an open connection, with the probe set short: the client's own timers notice it.
TEST_F(ShellTest, AServerThatGoesSilentIsGivenUpOnItsOpenConnection) {
  ClientParams params;
  params.probeAfterSilenceSeconds = 1;
  params.probeAnswerSeconds = 1;
  client = Client::Create(RecordingOperations(), &params, &rec);
  ASSERT_TRUE(client->Init());
  ASSERT_TRUE(client->LoadKeyPair(dir + "/k.pub", dir + "/k.prv", ""));
  Listener listener(AF_INET);
  ASSERT_TRUE(listener.Ok());
  Connection* conn = nullptr;
  ASSERT_NE(JoinThrough(listener, conn), nullptr) << server.failure;
  server.silent = true;
  RunUntil(*client, [&] { return !rec.disconnected.empty(); }, [&] { Bridge(listener); });
  ASSERT_EQ(rec.disconnected.size(), 1u);
  EXPECT_NE(rec.disconnected[0].second.find("did not answer PING"), std::string::npos) << rec.disconnected[0].second;
}

// Stopping with far more queued than the socket buffers hold, while the server does not read: the drain sends
// it all once the server reads again, or gives up at its deadline and counts exactly what the server never got.
class DrainTest : public ShellTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DrainTest, StopAndDrainSendsWhatWasQueuedOrCountsWhatNeverWentOut) {
  const bool serverReadsAgain = GetParam();
  Listener listener(AF_INET);
  ASSERT_TRUE(listener.Ok());
  server.AddMember(MakeClientId(2), "bob");  // someone to send to
  Connection* conn = nullptr;
  ChannelEntry* channel = JoinThrough(listener, conn);
  ASSERT_NE(channel, nullptr) << server.failure;
  reading = false;
  const int kMessages = 160;
  std::string big(60000, 'x');
  for (int i = 0; i < kMessages; ++i) ASSERT_TRUE(client->SendChannelMessage(conn, channel, 0x0080, AsBytes(big)));
  client->RunOnce();

  auto drain = client->StopAndDrain(serverReadsAgain ? std::chrono::seconds(20) : std::chrono::seconds(1));
  client.reset();
  EXPECT_FALSE(drain->Done());
  reading = serverReadsAgain;
  const auto limit = Clock::now() + std::chrono::seconds(20);
  while (!drain->Done() && Clock::now() < limit) {
    drain->Step();
    Bridge(listener);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(drain->Done());
  // What the server's socket took before the drain gave up is still there to read, and nothing more comes.
  reading = true;
  for (int i = 0; i < 100; ++i) Bridge(listener);
  if (serverReadsAgain) EXPECT_EQ(drain->UnsentMessages(), 0u);
  else EXPECT_GT(drain->UnsentMessages(), 0u);
  EXPECT_EQ(ChannelMessagesReceived() + drain->UnsentMessages(), static_cast<std::size_t>(kMessages));
  EXPECT_TRUE(rec.messages.empty() && rec.disconnected.empty()) << "nothing is reported after Stop";
}

INSTANTIATE_TEST_SUITE_P(ServerReadsAgain, DrainTest, ::testing::Bool());

}  // namespace
}  // namespace silc::client::testing
