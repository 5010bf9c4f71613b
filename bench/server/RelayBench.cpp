// SPDX-License-Identifier: Apache-2.0
// Starts silc-local-server and N clients in one channel on loopback; one member sends, the others read.
// Prints relayed messages per second, p50/p99 delivery latency, the server's CPU time per relayed message and
// its memory, for several payload sizes, at full speed and paced.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/tests/ScriptedClient.h"
#include "server/tests/ServerProcess.h"

namespace {

using silc::Bytes;
using silc::server::testing::ScriptedClient;
using silc::server::testing::ProcessUsage;
using silc::server::testing::ServerProcess;
using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double>& values, double p) {
  if (values.empty()) return 0;
  auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
  return values[index];
}

struct Run {
  std::size_t members, size, messages;
  double rate;  // messages per second the sender aims at; 0: as fast as it can
};

// One sender, members - 1 readers each on its own thread; every message carries its send time.
void Measure(ServerProcess& server, std::vector<std::unique_ptr<ScriptedClient>>& clients, const Run& run) {
  std::size_t readers = run.members - 1;
  std::vector<std::vector<double>> latencies(readers);
  std::atomic<std::size_t> finished{0};
  ProcessUsage before = server.Usage();
  Clock::time_point start = Clock::now();
  std::vector<std::thread> threads;
  for (std::size_t r = 0; r < readers; ++r) {
    threads.emplace_back([&, r] {
      ScriptedClient& reader = *clients[r + 1];
      std::size_t got = 0;
      latencies[r].reserve(run.messages);
      reader.OnMessage([&](const ScriptedClient::Received& m) {
        std::int64_t sent = 0;
        std::memcpy(&sent, m.data.data(), sizeof sent);
        auto now = Clock::now().time_since_epoch().count();
        latencies[r].push_back(static_cast<double>(now - sent) / 1e3);
        ++got;
      });
      reader.PumpUntil([&] { return got >= run.messages; }, std::chrono::seconds(120));
      ++finished;
    });
  }
  Bytes payload(run.size, 0x5A);
  for (std::size_t i = 0; i < run.messages; ++i) {
    if (run.rate > 0) {
      auto due = start + std::chrono::nanoseconds(static_cast<long long>(static_cast<double>(i) * 1e9 / run.rate));
      std::this_thread::sleep_until(due);
    }
    std::int64_t now = Clock::now().time_since_epoch().count();
    std::memcpy(payload.data(), &now, sizeof now);
    clients[0]->SendChannelMessage(payload);
  }
  for (auto& t : threads) t.join();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ProcessUsage after = server.Usage();

  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::size_t relayed = all.size();
  double p50 = Percentile(all, 0.50), p99 = Percentile(all, 0.99);
  double cpuUs = relayed ? (after.cpuSeconds - before.cpuSeconds) * 1e6 / static_cast<double>(relayed) : 0;
  std::printf("%3zu members %6zu B %-10s %7zu relayed %10.0f msg/s  p50 %8.0f us  p99 %8.0f us  "
              "server cpu %6.2f us/msg  rss %6ld KB  peak %6ld KB%s\n",
              run.members, run.size, run.rate > 0 ? ("paced " + std::to_string(int(run.rate))).c_str() : "full",
              relayed, static_cast<double>(relayed) / seconds, p50, p99, cpuUs, after.rssKb, after.peakKb,
              relayed == run.messages * readers ? "" : "  (messages lost!)");
  std::fflush(stdout);
}

// Enough messages for a second or so of work, and at most about 100 MB of relayed data.
std::size_t MessageCount(std::size_t members, std::size_t size, double rate) {
  std::size_t budget = (100u << 20) / (size * (members - 1));
  std::size_t wanted = rate > 0 ? static_cast<std::size_t>(rate) : 20000;
  return std::max<std::size_t>(50, std::min(wanted, budget));
}

}  // namespace

int main() {
  for (std::size_t members : {2, 10, 50}) {
    ServerProcess server;
    if (!server.Running()) {
      std::fprintf(stderr, "the server did not start\n");
      return 1;
    }
    std::vector<std::unique_ptr<ScriptedClient>> clients;
    for (std::size_t i = 0; i < members; ++i) {
      clients.push_back(std::make_unique<ScriptedClient>(server.Port()));
      if (!clients.back()->Register("bench" + std::to_string(i)) || !clients.back()->Join("bench")) {
        std::fprintf(stderr, "client %zu could not join\n%s", i, server.Log().c_str());
        return 1;
      }
    }
    // Let every member take in the channel keys of the later joins.
    for (auto& c : clients) c->PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    for (std::size_t size : {200, 4096, 61440}) {
      for (double rate : {0.0, 5000.0}) Measure(server, clients, {members, size, MessageCount(members, size, rate), rate});
    }
  }
  return 0;
}
