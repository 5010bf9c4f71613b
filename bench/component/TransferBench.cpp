// SPDX-License-Identifier: Apache-2.0
// Two transfer objects in one process meet on one channel of a SILC server (the local server, started here on a
// free loopback port, or any server given with --server HOST:PORT) and send chunks through it. The host loop
// drives both with RunStep as fast as it can. Prints, per chunk size: chunks per second one way and both ways,
// p50/p99 latency from Send to ReceiveChunk at full speed and paced, CPU time per chunk spent in the sending and
// in the receiving object, whether any chunk was lost, duplicated or reordered, the memory of the process over a
// long run, and the largest chunk message that one channel message carries. Then the same with one object in each
// of two processes, the CPU time of each process per chunk, sent in bursts and paced.
// Usage: bench_transfer [--server HOST:PORT] [--chunks N] [--long N]
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "bench/silc/measure.h"
#include "silc/client/Client.h"
#include "bench/component/BenchServer.h"
#include "server/tests/ServerProcess.h"
#include "xml/XmlNode.h"
#include "xml/XmlText.h"

namespace {

using namespace Kestrova;
using Clock = std::chrono::steady_clock;

constexpr const char* kKindText = "{6B535300-0000-4000-8000-0000000000BE}";

// CPU time of the calling thread, the one that drives both objects, to the nanosecond (getrusage's split into
// user and system time is sampled at clock ticks and charges whole ticks to whichever call runs at one).
double ThreadCpuSeconds() { return static_cast<double>(silc::bench::ThreadCpuNs()) * 1e-9; }

// Heap bytes in use: what must stay flat however many chunks pass.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

std::int64_t Nanoseconds(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

constexpr const char* kUsage =
    "usage: bench_transfer [--server HOST:PORT] [--chunks N] [--long N]\n"
    "  --server HOST:PORT  a SILC server to meet on (default: the local server, started on a free loopback port)\n"
    "  --chunks N          chunks per run of 200 B and 4 KB (a tenth of them of 60 KB; default 2000)\n"
    "  --long N            chunks of the memory run (default 100000)\n";

// Checks arrivals: each chunk carries its sequence number and its send time.
class Tally final : public KIChunkReceiver {
 public:
  KIObjectBase* QueryInterface(const KUID&) override { return nullptr; }
  void ListInterfaces(KIKUIDList1*) override {}
  const char* GetName() override { return "tally"; }
  bool ReceiveChunk(KIXMLNode1* chunk) override {
    const TiXmlElement* element = EngineNode(chunk)->ToElement();
    const std::int64_t now = Nanoseconds(Clock::now());
    // Read as lightly as a host can, so that the figures are the object's work: no sscanf as the engine's
    // QueryIntAttribute uses.
    int sequence = -1;
    std::int64_t sent = now;
    if (const char* text = element->Attribute("n")) std::from_chars(text, text + std::strlen(text), sequence);
    if (const char* text = element->Attribute("t")) std::from_chars(text, text + std::strlen(text), sent);
    latencies.push_back(static_cast<double>(now - sent) * 1e-3);
    if (sequence != expected) disorder = true;
    expected = sequence + 1;
    ++received;
    return true;
  }
  void Reset() {
    latencies.clear();
    expected = 0;
    received = 0;
    disorder = false;
  }
  std::vector<double> latencies;
  int expected = 0, received = 0;
  bool disorder = false;
};

// One transfer object with its CPU account.
struct Instance {
  SilcDataTransfer transfer;
  Tally tally;
  double cpu = 0;

  template <class Call>
  auto Timed(Call call) {
    const double before = ThreadCpuSeconds();
    auto result = call();
    cpu += ThreadCpuSeconds() - before;
    return result;
  }
  void Step() {
    Timed([&] { return transfer.RunStep(); });
  }
  void Send(TiXmlElement& chunk) {
    Timed([&] {
      transfer.Send(NodeFace(&chunk));
      return 0;
    });
  }
};

XmlOwned<TiXmlElement> MakeChunk(std::size_t bytes) {
  auto chunk = MakeXml<TiXmlElement>("chunk");
  chunk->SetAttribute("id", kKindText);
  chunk->SetAttribute("from", "==clientID==");
  std::string text;
  while (text.size() + 80 < bytes) text += "payload text ";
  chunk->LinkEndChild(new TiXmlText(text.c_str()));
  return chunk;
}

void Stamp(TiXmlElement& chunk, int sequence) {
  chunk.SetAttribute("n", sequence);
  chunk.SetAttribute("t", std::to_string(Nanoseconds(Clock::now())).c_str());
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
  return values[index];
}

// One after the other: a server may lose one of two connections that start at the same instant (silcd 1.1 does).
bool JoinBoth(Instance& a, Instance& b, const std::string& server, const std::string& channel,
              const std::string& base) {
  if (!bench::Join(a.transfer, server, channel, base + "/a") || !bench::Join(b.transfer, server, channel, base + "/b"))
    return false;
  // Let each see the other's join before chunks flow.
  for (int i = 0; i < 200; ++i) {
    a.Step();
    b.Step();
    usleep(500);
  }
  return a.transfer.progress == 1.0f && b.transfer.progress == 1.0f;
}

// Drives both until `want` chunks arrived at each receiver, or 30 s passed.
void Drain(Instance& a, Instance& b, int wantAtA, int wantAtB) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while ((a.tally.received < wantAtA || b.tally.received < wantAtB) && Clock::now() < deadline) {
    a.Step();
    b.Step();
  }
}

struct Result {
  double perSecond, p50, p99, p999, sendCpuUs, receiveCpuUs;
  bool intact;
};

// The process's open sockets: once both objects have joined, their two server connections.
std::vector<pollfd> OpenSockets() {
  std::vector<pollfd> sockets;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode)) sockets.push_back({fd, POLLIN, 0});
  }
  return sockets;
}

// Steps both objects whenever one of `sockets` has input, until b received `want` chunks or 5 s passed.
void AwaitDelivery(Instance& a, Instance& b, std::vector<pollfd>& sockets, int want) {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (b.tally.received < want && Clock::now() < deadline) {
    poll(sockets.data(), sockets.size(), 5);
    a.Step();
    b.Step();
  }
}

// `count` chunks from a to b (and from b to a when `both`), sent as fast as the loop goes or one every `pace`.
// Paced, the loop sleeps until the next chunk is due and steps only when a socket has input.
Result Run(Instance& a, Instance& b, std::size_t size, int count, bool both, std::chrono::microseconds pace,
           std::vector<pollfd>& sockets) {
  a.tally.Reset();
  b.tally.Reset();
  a.cpu = b.cpu = 0;
  auto chunkA = MakeChunk(size), chunkB = MakeChunk(size);
  const auto start = Clock::now();
  auto next = start;
  for (int n = 0; n < count; ++n) {
    if (pace.count() > 0) {
      std::this_thread::sleep_until(next);
      next += pace;
    }
    Stamp(*chunkA, n);
    a.Send(*chunkA);
    if (both) {
      Stamp(*chunkB, n);
      b.Send(*chunkB);
    }
    a.Step();
    b.Step();
    if (pace.count() > 0) AwaitDelivery(a, b, sockets, n + 1);
  }
  Drain(a, b, both ? count : 0, count);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> latencies = b.tally.latencies;
  latencies.insert(latencies.end(), a.tally.latencies.begin(), a.tally.latencies.end());
  const int delivered = b.tally.received + a.tally.received;
  const bool intact = b.tally.received == count && !b.tally.disorder &&
                      (!both || (a.tally.received == count && !a.tally.disorder));
  // Both ways, each object sends and receives one chunk per round: its CPU per chunk counts both sides.
  const double sendCpu = (both ? (a.cpu + b.cpu) / 2 : a.cpu) * 1e6 / count;
  const double receiveCpu = both ? sendCpu : b.cpu * 1e6 / count;
  return {delivered / seconds,    Percentile(latencies, 0.5), Percentile(latencies, 0.99),
          Percentile(latencies, 0.999), sendCpu, receiveCpu, intact};
}

// One object in each of two processes, as two hosts run: the child receives, the parent sends each run as one
// burst or paced. Each process waits in poll() while its socket is quiet and counts its own CPU time, so neither the
// other object nor the per-call clock reads are charged to it.
struct ProcessRun {
  double cpuUs, p50, p99, p999;
  int received;
  bool intact;
};

using silc::bench::ProcessCpuNs;

// The receiving process: joins, says so with one byte, then reports one ProcessRun per entry of `counts`. Its
// CPU is counted from the first arrival of a run to the last, so per chunk it is divided by one less.
[[noreturn]] void ReceiverProcess(const std::string& server, const std::string& channel, const std::string& keys,
                                  const std::vector<int>& counts, int report) {
  Instance r;
  KUID kind{};
  ParseKUID(kKindText, kind);
  r.transfer.Subscribe(&r.tally, kind);
  const char joined = bench::Join(r.transfer, server, channel, keys) ? 'J' : 'F';
  if (write(report, &joined, 1) != 1 || joined != 'J') _exit(1);
  std::vector<pollfd> sockets = OpenSockets();
  for (int count : counts) {
    r.tally.Reset();
    std::int64_t first = 0, last = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (r.tally.received < count && Clock::now() < deadline) {
      poll(sockets.data(), sockets.size(), 5);
      r.transfer.RunStep();
      if (first == 0 && r.tally.received > 0) first = ProcessCpuNs();
    }
    last = ProcessCpuNs();
    const auto& l = r.tally.latencies;
    const ProcessRun run{static_cast<double>(last - first) * 1e-3 / std::max(1, r.tally.received - 1),
                         Percentile(l, 0.5), Percentile(l, 0.99), Percentile(l, 0.999), r.tally.received,
                         r.tally.received == count && !r.tally.disorder};
    if (write(report, &run, sizeof run) != sizeof run) _exit(1);
  }
  _exit(0);
}

// Reads exactly `size` bytes from `fd`, stepping `sender` whenever its socket or `fd` has something.
bool AwaitReport(Instance& sender, std::vector<pollfd> watched, void* into, std::size_t size) {
  auto* bytes = static_cast<char*>(into);
  std::size_t got = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(40);
  while (got < size && Clock::now() < deadline) {
    poll(watched.data(), watched.size(), 1);
    sender.transfer.RunStep();
    if (watched.back().revents & (POLLIN | POLLHUP)) {
      const ssize_t n = read(watched.back().fd, bytes + got, size - got);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
  }
  return got == size;
}

void SeparateProcesses(const std::string& server, const std::string& base, int chunks) {
  // A burst makes the receiver take many chunks per wake-up; paced, it wakes for each.
  struct ApartRun {
    std::size_t size;
    std::chrono::microseconds pace;
    int count;
  };
  std::vector<ApartRun> runs;
  for (const auto pace : {std::chrono::microseconds(0), std::chrono::microseconds(1000)}) {
    for (std::size_t size : {std::size_t{200}, std::size_t{4096}, std::size_t{60000}}) {
      const int count = size > 10000 ? chunks / 10 : chunks;
      runs.push_back({size, pace, pace.count() > 0 ? std::min(count, 1000) : count});
    }
  }
  std::vector<int> counts;
  for (const ApartRun& run : runs) counts.push_back(run.count);
  const std::string channel = "kss-bench-apart-" + std::to_string(getpid());
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return;
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    ReceiverProcess(server, channel, base + "/r", counts, pipeEnds[1]);
  }
  close(pipeEnds[1]);
  Instance s;
  char joined = 0;
  // The sender connects once the receiver has joined, not at the same instant.
  const bool ready =
      read(pipeEnds[0], &joined, 1) == 1 && joined == 'J' && bench::Join(s.transfer, server, channel, base + "/s");
  std::vector<pollfd> watched = OpenSockets();
  watched.push_back({pipeEnds[0], POLLIN, 0});
  std::printf("one object per process\n");
  std::printf("%-7s %-11s %10s %10s %10s %12s %12s %7s\n", "size", "run", "p50 us", "p99 us", "p99.9 us",
              "send cpu us", "recv cpu us", "intact");
  for (std::size_t i = 0; ready && i < runs.size(); ++i) {
    // Let the sender see the receiver's join, and start each run with both quiet.
    for (int step = 0; step < 200; ++step) {
      s.transfer.RunStep();
      usleep(500);
    }
    auto chunk = MakeChunk(runs[i].size);
    const std::int64_t before = ProcessCpuNs();
    auto next = Clock::now();
    for (int n = 0; n < runs[i].count; ++n) {
      if (runs[i].pace.count() > 0) {
        std::this_thread::sleep_until(next);
        next += runs[i].pace;
      }
      Stamp(*chunk, n);
      s.transfer.Send(NodeFace(chunk.get()));
      s.transfer.RunStep();
    }
    ProcessRun run{};
    if (!AwaitReport(s, watched, &run, sizeof run)) break;
    const double sendCpu = static_cast<double>(ProcessCpuNs() - before) * 1e-3 / runs[i].count;
    const std::string name = runs[i].pace.count() > 0 ? "paced 1k/s" : "burst";
    std::printf("%-7zu %-11s %10.1f %10.1f %10.1f %12.1f %12.1f %7s\n", runs[i].size, name.c_str(), run.p50,
                run.p99, run.p999, sendCpu, run.cpuUs, run.intact ? "yes" : "NO");
  }
  if (!ready) std::printf("the two processes did not join\n");
  s.transfer.Stop();
  close(pipeEnds[0]);
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> server;
  int chunks = 2000, longRun = 100000;
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--help" || name == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc || (name != "--server" && name != "--chunks" && name != "--long")) {
      std::fprintf(stderr, "bench_transfer: bad argument '%s'\n%s", name.c_str(), kUsage);
      return 2;
    }
    if (name == "--server") server = argv[i + 1];
    if (name == "--chunks") chunks = std::atoi(argv[i + 1]);
    if (name == "--long") longRun = std::atoi(argv[i + 1]);
  }
  std::unique_ptr<silc::server::testing::ServerProcess> local;
  server = Kestrova::bench::BenchServer(server, local);
  if (!server) return 1;
  const std::string base = std::filesystem::temp_directory_path() / ("kss-bench-" + std::to_string(getpid()));
  auto a = std::make_unique<Instance>(), b = std::make_unique<Instance>();
  KUID kind{};
  ParseKUID(kKindText, kind);
  a->transfer.Subscribe(&a->tally, kind);
  b->transfer.Subscribe(&b->tally, kind);
  if (!JoinBoth(*a, *b, *server, "kss-bench-" + std::to_string(getpid()), base)) {
    std::fprintf(stderr, "the two objects did not join\n");
    return 1;
  }
  std::vector<pollfd> sockets = OpenSockets();
  std::printf("server %s, %d chunks per run\n", server->c_str(), chunks);
  std::printf("%-7s %-11s %10s %10s %10s %10s %12s %12s %7s\n", "size", "run", "chunks/s", "p50 us", "p99 us",
              "p99.9 us", "send cpu us", "recv cpu us", "intact");
  for (std::size_t size : {std::size_t{200}, std::size_t{4096}, std::size_t{60000}}) {
    const int count = size > 10000 ? chunks / 10 : chunks;
    const struct {
      const char* name;
      bool both;
      std::chrono::microseconds pace;
    } runs[] = {{"one way", false, {}},
                {"both ways", true, {}},
                {"paced 500/s", false, std::chrono::microseconds(2000)},
                {"paced 5k/s", false, std::chrono::microseconds(200)}};
    for (const auto& run : runs) {
      const Result r = Run(*a, *b, size, count, run.both, run.pace, sockets);
      std::printf("%-7zu %-11s %10.0f %10.1f %10.1f %10.1f %12.1f %12.1f %7s\n", size, run.name, r.perSecond, r.p50,
                  r.p99, r.p999, r.sendCpuUs, r.receiveCpuUs, r.intact ? "yes" : "NO");
    }
  }
  const std::size_t before = HeapInUse();
  const Result longResult = Run(*a, *b, 200, longRun, false, {}, sockets);
  std::printf("heap in use: %zu kB before and %zu kB after %d more chunks of 200 B (%s)\n", before / 1024,
              HeapInUse() / 1024, longRun, longResult.intact ? "all intact" : "NOT intact");
  std::printf("one channel message carries a chunk message of up to %zu bytes; larger ones go in fragments "
              "(bench_large_chunks)\n",
              a->transfer.client->MaxChannelMessage(a->transfer.connection, a->transfer.joinedChannel));
  a->transfer.Stop();
  b->transfer.Stop();
  a.reset();
  b.reset();
  SeparateProcesses(*server, base, chunks);
  std::filesystem::remove_all(base);
  return 0;
}
