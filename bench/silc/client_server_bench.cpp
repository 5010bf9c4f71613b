// SPDX-License-Identifier: Apache-2.0
// Channel messages of the client library end to end: a sending client (this process) and a receiving client (a
// child process) on one channel of silc-local-server, everything on 127.0.0.1. For 200 B, 4 KB and 60 KB it
// prints the CPU time per message to send (SendChannelMessage and the passes that flush it) and to receive (the
// passes that decode and deliver it), each on its own process's thread clock, the messages and bytes per second
// that reach the receiver, the calls into the random generator per message, and the receiver's resident memory
// before and after 100 000 messages of 200 B.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

#include "bench/silc/measure.h"
#include "server/tests/ServerProcess.h"
#include "silc/client/Client.h"
#include "silc/wire/Command.h"
#include "silc/wire/Notify.h"

namespace {

using namespace silc;
using namespace silc::client;
using namespace silc::bench;

constexpr int kTimeLimitSeconds = 180;
constexpr std::uint64_t kWindowBytes = 512 * 1024;  // sent and not yet delivered, at most
constexpr std::uint16_t kDataFlag = 0x0080;
constexpr long kFlatKb = 1024;  // resident growth over the memory run that still counts as flat

struct Step {
  std::size_t size, count;
  double oldSendUs, oldReceiveUs;  // the SILC 1.1 client library through a real server; 0: a warm-up step
};

constexpr Step kSteps[] = {
    {200, 2000, 0, 0},        {4096, 500, 0, 0},        {61440, 100, 0, 0},
    {200, 20000, 27, 15},     {4096, 10000, 64, 45},    {61440, 2000, 577, 628},
    {200, 100000, 27, 15},  // the memory run: the receiver's resident set before and after
};
constexpr std::size_t kStepCount = std::size(kSteps);
constexpr std::size_t kMemoryStep = kStepCount - 1;

// The receiver's figures for one step.
struct StepFigures {
  std::int64_t cpuNs = 0, processCpuNs = 0, lastDeliveryNs = 0;
  std::uint64_t randCalls = 0, wrongSize = 0;
  long rssBeforeKb = 0, rssAfterKb = 0;
};

enum ReceiverState { kStarting, kJoined, kReady, kFailed };

// What the receiving process tells the sender, in memory both processes share.
struct Shared {
  std::atomic<int> state{kStarting};
  std::atomic<std::uint64_t> received{0};  // messages delivered so far
  std::atomic<std::size_t> stepsDone{0};   // the figures of the steps below this are written
  StepFigures steps[kStepCount];
  char problem[256] = {};
};

std::int64_t gDeadlineNs = 0;
pid_t gReceiverPid = -1;

bool TimeLeft() { return MonotonicNs() < gDeadlineNs; }

// False once the receiving process has ended (it is reaped here).
bool ReceiverAlive() {
  int status = 0;
  if (gReceiverPid > 0 && ::waitpid(gReceiverPid, &status, WNOHANG) == gReceiverPid) gReceiverPid = -1;
  return gReceiverPid > 0;
}

// One client and what its callbacks reported.
struct Peer {
  Shared* shared = nullptr;
  bool receiving = false;
  std::unique_ptr<Client> client;
  Connection* conn = nullptr;
  ChannelEntry* channel = nullptr;
  int fd = -1;
  bool connected = false, failed = false, otherJoined = false;
  std::string problem;
  std::size_t expectedSize = 0;
  std::uint64_t received = 0, wrongSize = 0;
  std::int64_t lastDeliveryNs = 0;
};

Peer& Of(Client* client) { return *static_cast<Peer*>(client->Application()); }

void OnSay(Client* client, Connection*, MessageType type, std::string_view text) {
  if (type == MessageType::Error || type == MessageType::Warning) Of(client).problem = text;
}

void OnChannelMessage(Client* client, Connection*, ClientEntry*, ChannelEntry*, std::uint16_t, ByteView message,
                      const SignatureCheck&) {
  Peer& p = Of(client);
  if (!p.receiving) return;
  if (message.size() != p.expectedSize) ++p.wrongSize;
  p.lastDeliveryNs = MonotonicNs();
  p.shared->received.store(++p.received, std::memory_order_release);
}

// The other client's JOIN; the server also announces our own.
void OnNotify(Client* client, Connection* conn, const Notification& n) {
  if (n.type == static_cast<std::uint16_t>(wire::NotifyType::Join) && n.client != nullptr &&
      !std::ranges::equal(n.client->id, conn->LocalId()))
    Of(client).otherJoined = true;
}

void OnCommandReply(Client* client, Connection*, bool success, const CommandReply& reply) {
  if (success && reply.channel != nullptr) Of(client).channel = reply.channel;
}

void OnConnected(Client* client, Connection*, ConnectionStatus status) {
  Peer& p = Of(client);
  p.connected = status == ConnectionStatus::Success;
  p.failed = !p.connected;
}

void OnDisconnected(Client* client, Connection*, std::uint8_t, std::string_view message) {
  Of(client).failed = true;
  Of(client).problem = "disconnected: " + std::string(message);
}

const ClientOperations kOps = {OnSay,   OnChannelMessage, nullptr, OnNotify, nullptr, OnCommandReply, OnConnected,
                               OnDisconnected, nullptr,   nullptr, nullptr,  nullptr, nullptr,        nullptr,
                               nullptr};

// Idle passes, 100 µs apart, until done() holds; false when a client failed or the time is up.
template <class Done>
bool RunUntil(Peer& p, Done done) {
  while (!done()) {
    if (p.failed || !TimeLeft() || p.shared->state.load() == kFailed) return false;
    if (!p.receiving && !ReceiverAlive()) return false;
    p.client->RunOnce();
    ::usleep(100);
  }
  return true;
}

// The client's socket: the descriptor connected to the server's port (each process has one). The library does
// not show it; the bench waits on it instead of timing empty passes.
int ServerSocket(std::uint16_t port) {
  for (int fd = 3; fd < 1024; ++fd) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
        ntohs(peer.sin_port) == port)
      return fd;
  }
  return -1;
}

// A client with a fresh key pair, connected to the server and joined to the bench channel.
bool BringUp(Peer& p, const std::string& name, const std::string& keyDir, std::uint16_t port) {
  p.client = Client::Create(kOps, nullptr, &p);
  p.client->SetUserName(name);
  p.client->SetRealName("bench " + name);
  std::string keys = keyDir + "/" + name;
  if (!p.client->Init() || !p.client->CreateKeyPair("", 0, keys + ".pub", keys + ".prv", "", "")) return false;
  p.conn = p.client->ConnectToServer("127.0.0.1", port, nullptr);
  if (!RunUntil(p, [&] { return p.connected; })) return false;
  p.fd = ServerSocket(port);
  Bytes ownId = EncodeClientIdPayload(*p.conn);
  p.client->SendCommand(p.conn, static_cast<std::uint8_t>(wire::CommandId::Join), 0,
                        {{1, AsBytes("kss-bench")}, {2, ownId}});
  if (p.fd < 0) p.problem = "no socket connected to the server";
  return p.fd >= 0 && RunUntil(p, [&] { return p.channel != nullptr; });
}

// One step on the receiving side: every pass waits for the socket outside the clock, then runs on it.
bool ReceiveStep(Peer& p, std::size_t k) {
  StepFigures& f = p.shared->steps[k];
  p.expectedSize = kSteps[k].size;
  std::uint64_t end = p.received + kSteps[k].count;
  f.rssBeforeKb = ResidentKb();
  std::uint64_t rand0 = RandCalls();
  std::int64_t process0 = ProcessCpuNs();
  while (p.received < end) {
    if (p.failed || !TimeLeft()) return false;
    pollfd readable{p.fd, POLLIN, 0};
    ::poll(&readable, 1, 10);
    std::int64_t start = ThreadCpuNs();
    p.client->RunOnce();
    f.cpuNs += ThreadCpuNs() - start;
  }
  f.processCpuNs = ProcessCpuNs() - process0;
  f.randCalls = RandCalls() - rand0;
  f.rssAfterKb = ResidentKb();
  f.lastDeliveryNs = p.lastDeliveryNs;
  f.wrongSize = std::exchange(p.wrongSize, 0);
  p.shared->stepsDone.store(k + 1, std::memory_order_release);
  return true;
}

// The child process: joins, waits until the sender is on the channel, then receives every step.
int RunReceiver(Shared& shared, std::uint16_t port, const std::string& keyDir) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  Peer p;
  p.shared = &shared;
  p.receiving = true;
  bool ok = BringUp(p, "receiver", keyDir, port);
  if (ok) shared.state.store(kJoined);
  ok = ok && RunUntil(p, [&] { return p.otherJoined; });
  if (ok) shared.state.store(kReady);
  for (std::size_t k = 0; ok && k < kStepCount; ++k) ok = ReceiveStep(p, k);
  if (!ok) {
    std::snprintf(shared.problem, sizeof shared.problem, "%s", p.problem.c_str());
    shared.state.store(kFailed);
  }
  if (p.client) p.client->Stop();
  return ok ? 0 : 1;
}

struct SendFigures {
  std::int64_t cpuNs = 0, processCpuNs = 0, startNs = 0;
  std::uint64_t randCalls = 0;
};

// True when the socket takes no more output now: the pass that filled it may have left some of its output
// waiting in the library for the next pass.
bool SocketFull(const Peer& p) {
  pollfd writable{p.fd, POLLOUT, 0};
  return ::poll(&writable, 1, 0) == 0;
}

// One message: SendChannelMessage and the passes that hand it to the socket, on the thread clock; waiting for
// the socket to take more is not counted. The library does not say what it still holds, so output left behind
// by a pass after the socket drained again goes out with the next message's pass.
bool SendOne(Peer& p, ByteView message, SendFigures& f) {
  std::uint64_t rand0 = RandCalls();
  std::int64_t start = ThreadCpuNs();
  bool sent = p.client->SendChannelMessage(p.conn, p.channel, kDataFlag, message);
  p.client->RunOnce();
  while (sent && SocketFull(p) && !p.failed && TimeLeft()) {
    f.cpuNs += ThreadCpuNs() - start;
    pollfd writable{p.fd, POLLOUT, 0};
    ::poll(&writable, 1, 10);
    start = ThreadCpuNs();
    p.client->RunOnce();
  }
  f.cpuNs += ThreadCpuNs() - start;
  f.randCalls += RandCalls() - rand0;
  if (!sent) p.problem = "SendChannelMessage refused the message";
  return sent && !p.failed;
}

// One step on the sending side, with no more than kWindowBytes on their way; ends when the receiver has them.
bool SendStep(Peer& p, std::size_t k, std::uint64_t& total, SendFigures& f) {
  const Step& step = kSteps[k];
  std::string text(step.size, 'x');
  std::uint64_t window = std::max<std::uint64_t>(4, kWindowBytes / step.size);
  f.startNs = MonotonicNs();
  std::int64_t process0 = ProcessCpuNs();
  for (std::size_t i = 0; i < step.count; ++i) {
    if (!RunUntil(p, [&] { return total - p.shared->received.load(std::memory_order_acquire) < window; }))
      return false;
    if (!SendOne(p, AsBytes(text), f)) return false;
    ++total;
  }
  bool delivered = RunUntil(p, [&] { return p.shared->stepsDone.load(std::memory_order_acquire) > k; });
  f.processCpuNs = ProcessCpuNs() - process0;
  return delivered;
}

const char* Verdict(double ours, double old) { return ours <= old / 2 ? "ok" : "OVER"; }

void PrintHeader() {
  std::printf("channel messages through silc-local-server on 127.0.0.1, sender and receiver in two processes\n");
  std::printf("CPU µs per message on the thread clock over the library's calls; in brackets the whole process\n");
  std::printf("over the step, waiting included; target: at most half of the SILC 1.1 client library\n\n");
  std::printf("%7s %7s %8s %9s %7s %4s   %8s %9s %7s %4s   %9s %8s %9s\n", "size", "count", "send", "(process)",
              "target", "", "receive", "(process)", "target", "", "msg/s", "MB/s", "RAND/msg");
}

bool PrintStep(std::size_t k, const SendFigures& s, const StepFigures& r) {
  const Step& step = kSteps[k];
  auto perMessage = [&](std::int64_t ns) { return static_cast<double>(ns) / 1e3 / static_cast<double>(step.count); };
  double send = perMessage(s.cpuNs), receive = perMessage(r.cpuNs);
  double rate = static_cast<double>(step.count) / (static_cast<double>(r.lastDeliveryNs - s.startNs) / 1e9);
  std::printf("%5zu B %7zu %8.1f (%7.1f) %7.1f %4s   %8.1f (%7.1f) %7.1f %4s   %9.0f %8.1f %4.2f/%.2f\n", step.size,
              step.count, send,
              perMessage(s.processCpuNs), step.oldSendUs / 2, Verdict(send, step.oldSendUs), receive,
              perMessage(r.processCpuNs), step.oldReceiveUs / 2, Verdict(receive, step.oldReceiveUs), rate,
              rate * static_cast<double>(step.size) / 1e6,
              static_cast<double>(s.randCalls) / static_cast<double>(step.count),
              static_cast<double>(r.randCalls) / static_cast<double>(step.count));
  if (r.wrongSize == 0) return true;
  std::fprintf(stderr, "bench: %llu messages of %zu B arrived with another size\n",
               static_cast<unsigned long long>(r.wrongSize), step.size);
  return false;
}

void PrintMemory(const StepFigures& r) {
  long growth = r.rssAfterKb - r.rssBeforeKb;
  std::printf("\nreceiving client resident memory: %ld KB before %zu messages of %zu B, %ld KB after (%+ld KB): %s\n",
              r.rssBeforeKb, kSteps[kMemoryStep].count, kSteps[kMemoryStep].size, r.rssAfterKb, growth,
              growth < kFlatKb ? "flat" : "GROWS");
  std::printf("(RAND/msg: calls into the random generator per message, sender/receiver)\n");
}

// This process: the sending client, once the receiver has joined.
bool RunSender(Shared& shared, std::uint16_t port, const std::string& keyDir) {
  while (shared.state.load() == kStarting && TimeLeft() && ReceiverAlive()) ::usleep(1000);
  Peer p;
  p.shared = &shared;
  bool ok = shared.state.load() == kJoined && BringUp(p, "sender", keyDir, port) &&
            RunUntil(p, [&] { return shared.state.load() == kReady; });
  if (ok) PrintHeader();
  std::uint64_t total = 0;
  for (std::size_t k = 0; ok && k < kStepCount; ++k) {
    SendFigures figures;
    ok = SendStep(p, k, total, figures);
    if (ok && kSteps[k].oldSendUs > 0) ok = PrintStep(k, figures, shared.steps[k]);
  }
  if (ok) PrintMemory(shared.steps[kMemoryStep]);
  if (!ok) {
    std::fprintf(stderr, "bench: stopped: %s%s%s\n", TimeLeft() ? "" : "time limit reached; ", p.problem.c_str(),
                 shared.state.load() == kFailed ? (std::string("; receiver: ") + shared.problem).c_str() : "");
  }
  if (p.client) p.client->Stop();
  return ok;
}

// Waits a few seconds for the receiver to end by itself, then kills it.
void StopReceiver() {
  for (int i = 0; i < 300 && ReceiverAlive(); ++i) ::usleep(10'000);
  if (gReceiverPid <= 0) return;
  ::kill(gReceiverPid, SIGKILL);
  ::waitpid(gReceiverPid, nullptr, 0);
  gReceiverPid = -1;
}

}  // namespace

int main() {
  gDeadlineNs = MonotonicNs() + std::int64_t{kTimeLimitSeconds} * 1'000'000'000;
  if (!LibraryInit()) return 1;
  server::testing::ServerProcess server;  // --port 0 on loopback, stopped by its PID when it goes
  char pattern[] = "/tmp/silc-client-bench-XXXXXX";
  if (!server.Running() || ::mkdtemp(pattern) == nullptr) {
    std::fprintf(stderr, "bench: cannot start the server or make a key directory\n");
    return 1;
  }
  std::string keyDir = pattern;
  void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return 1;
  Shared* shared = new (memory) Shared;
  std::fflush(nullptr);
  gReceiverPid = ::fork();
  if (gReceiverPid == 0) ::_exit(RunReceiver(*shared, server.Port(), keyDir));
  bool ok = gReceiverPid > 0 && RunSender(*shared, server.Port(), keyDir);
  StopReceiver();
  std::filesystem::remove_all(keyDir);
  return ok ? 0 : 1;
}
