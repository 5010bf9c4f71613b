// SPDX-License-Identifier: Apache-2.0
#include "tests/load/Scenarios.h"

#include <signal.h>

#include <memory>
#include <vector>

#include "tests/load/Fleet.h"

namespace Kestrova::load {

// Hosts are given twice the limit, so that the waits here run out first and say what was missing.
namespace {

double Since(Fleet::Clock::time_point start) {
  return std::chrono::duration<double>(Fleet::Clock::now() - start).count();
}

// What is wrong with what the receiver got, if anything: expected chunks from each of senders 1.. senders.
std::string CheckReceived(const std::string& name, const Host& host, int senders, std::size_t chunks) {
  if (!host.OrderFault().empty()) return name + " got a chunk twice or out of order, " + host.OrderFault();
  for (int s = 1; s <= senders; ++s) {
    auto it = host.ChunksBySender().find(s);
    std::size_t got = it == host.ChunksBySender().end() ? 0 : it->second;
    if (got != chunks)
      return name + " got " + std::to_string(got) + " of the " + std::to_string(chunks) + " chunks of sender " +
             std::to_string(s) + " (" + std::to_string(host.Chunks()) + " in all)";
  }
  return {};
}

std::size_t JoinedCount(const std::vector<Host*>& hosts) {
  std::size_t joined = 0;
  for (const Host* host : hosts) joined += host->Joined() ? 1 : 0;
  return joined;
}

bool AllJoined(const std::vector<Host*>& hosts) { return JoinedCount(hosts) == hosts.size(); }

enum class Senders { Leave, Stay };

// Starts the senders and waits until every receiver has all their chunks (or limit); fills the figures.
// Senders that leave must exit 0 on their own once their chunks went out; senders that stay wait on the channel
// (for a chunk that does not come) until they are stopped here.
std::string SendAndDeliver(Fleet& fleet, const std::vector<Host*>& receivers, int senders, std::size_t chunks,
                           std::size_t bytes, std::chrono::seconds limit, Figures& figures,
                           Senders after = Senders::Leave) {
  double cpuBefore = fleet.Server().Usage().cpuSeconds;
  auto start = Fleet::Clock::now();
  std::vector<Host*> sending;
  std::vector<std::string> more;
  if (after == Senders::Stay) more = {"--subscribe", kChunkKind, "--count", "1"};
  for (int s = 1; s <= senders; ++s) sending.push_back(&fleet.StartSender(s, chunks, bytes, 2 * limit, more));
  const std::size_t all = static_cast<std::size_t>(senders) * chunks;
  bool delivered = fleet.PollUntil(
      [&] {
        for (const Host* r : receivers)
          if (r->Chunks() < all) return false;
        return true;
      },
      limit);
  figures.seconds = Since(start);
  figures.serverCpuSeconds = fleet.Server().Usage().cpuSeconds - cpuBefore;
  for (const Host* r : receivers) figures.delivered += r->Chunks();
  if (after == Senders::Stay) {
    for (Host* sender : sending) sender->Process().Stop();
  } else {
    for (std::size_t i = 0; i < sending.size(); ++i) {
      auto status = sending[i]->Process().Wait(limit);
      if (status != 0)
        return "sender " + std::to_string(i + 1) +
               (status ? " exited with " + std::to_string(*status) : " did not exit") + ":\n" +
               sending[i]->Output();
    }
  }
  if (!delivered) {
    std::string counts;
    for (const Host* r : receivers) counts += " " + std::to_string(r->Chunks());
    return "not every chunk arrived in time: the receivers got" + counts + " of " + std::to_string(all);
  }
  return {};
}

Outcome Finish(Fleet& fleet, Outcome outcome, std::chrono::seconds limit) {
  outcome.figures.serverPeakKb = fleet.Server().Usage().peakKb;
  if (!fleet.WaitAll(limit) && outcome.Ok()) outcome.failure = "some host did not exit";
  outcome.figures.hostPeakKb = fleet.HostPeakKb();
  return outcome;
}

}  // namespace

Outcome Delivery(int receivers, int senders, std::size_t chunks, std::size_t bytes, std::chrono::seconds limit) {
  Fleet fleet;
  if (!fleet.Ready()) return {"the server did not start or no key pair was made", {}};
  Outcome outcome;
  std::vector<Host*> receiving;
  for (int r = 1; r <= receivers; ++r)
    receiving.push_back(&fleet.StartReceiver("receiver" + std::to_string(r), senders * chunks, 2 * limit));
  if (!fleet.PollUntil([&] { return AllJoined(receiving); }, limit)) return {"the receivers did not join", {}};
  outcome.failure = SendAndDeliver(fleet, receiving, senders, chunks, bytes, limit, outcome.figures);
  for (int r = 0; r < receivers && outcome.Ok(); ++r)
    outcome.failure = CheckReceived("receiver " + std::to_string(r + 1), *receiving[r], senders, chunks);
  return Finish(fleet, std::move(outcome), limit);
}

Outcome JoinStorm(int hosts, std::chrono::seconds limit) {
  // Room for every host and the sender beyond the server's default of 256 connections, also while the connections
  // refused for a full nickname close and their hosts connect again under other names.
  Fleet fleet({"--max-connections", std::to_string(2 * hosts + 16)});
  if (!fleet.Ready()) return {"the server did not start or no key pair was made", {}};
  Outcome outcome;
  double cpuBefore = fleet.Server().Usage().cpuSeconds;
  auto start = Fleet::Clock::now();
  std::vector<Host*> joining;
  for (int h = 1; h <= hosts; ++h) joining.push_back(&fleet.StartReceiver("host" + std::to_string(h), 1, 2 * limit));
  bool joined = fleet.PollUntil([&] { return AllJoined(joining); }, limit);
  outcome.figures.seconds = Since(start);
  outcome.figures.serverCpuSeconds = fleet.Server().Usage().cpuSeconds - cpuBefore;
  if (!joined) {
    outcome.failure = std::to_string(JoinedCount(joining)) + " of " + std::to_string(hosts) + " joined";
    for (Host* host : joining)
      if (!host->Joined()) {
        outcome.failure += "; one that did not:\n" + host->Output();
        break;
      }
    return Finish(fleet, std::move(outcome), limit);
  }
  // Every member is still there and reads the channel.
  Figures check;
  outcome.failure = SendAndDeliver(fleet, joining, 1, 1, 200, limit, check);
  outcome.figures.delivered = check.delivered;
  for (int h = 0; h < hosts && outcome.Ok(); ++h)
    outcome.failure = CheckReceived("host " + std::to_string(h + 1), *joining[h], 1, 1);
  return Finish(fleet, std::move(outcome), limit);
}

Outcome StoppedMember(int senders, std::size_t chunks, std::size_t bytes, std::chrono::seconds limit) {
  Fleet fleet;
  if (!fleet.Ready()) return {"the server did not start or no key pair was made", {}};
  Outcome outcome;
  const std::size_t all = static_cast<std::size_t>(senders) * chunks;
  Host& stopped = fleet.StartReceiver("stopped", all, 2 * limit);
  Host& reader = fleet.StartReceiver("reader", all, 2 * limit);
  if (!fleet.PollUntil([&] { return stopped.Joined() && reader.Joined(); }, limit))
    return {"the receivers did not join", {}};
  stopped.Process().Signal(SIGSTOP);
  outcome.failure = SendAndDeliver(fleet, {&reader}, senders, chunks, bytes, limit, outcome.figures);
  if (outcome.Ok()) outcome.failure = CheckReceived("the reader", reader, senders, chunks);
  const std::string reason = "does not read what it is sent";
  bool dropped = fleet.PollUntil([&] { return fleet.Server().Log().find(reason) != std::string::npos; }, limit);
  stopped.Process().Signal(SIGCONT);
  if (outcome.Ok() && !dropped) outcome.failure = "the server did not drop the stopped member";
  bool told = fleet.PollUntil([&] { return stopped.Output().find(reason) != std::string::npos; }, limit);
  if (outcome.Ok() && !told)
    outcome.failure = "the stopped member did not report why it was dropped:\n" + stopped.Output();
  return Finish(fleet, std::move(outcome), limit);
}

Outcome BusyReceiver(std::chrono::seconds busy, std::size_t chunks, std::size_t bytes,
                     std::chrono::seconds limit) {
  Fleet fleet;
  if (!fleet.Ready()) return {"the server did not start or no key pair was made", {}};
  Outcome outcome;
  Host& receiver = fleet.StartReceiver("receiver", chunks, 2 * limit);
  if (!fleet.PollUntil([&] { return receiver.Joined(); }, limit)) return {"the receiver did not join", {}};
  receiver.Process().Signal(SIGSTOP);
  auto resume = Fleet::Clock::now() + busy;
  std::thread waking([&] {
    std::this_thread::sleep_until(resume);
    receiver.Process().Signal(SIGCONT);
  });
  // The sender stays: one that left before the receiver woke up could no longer be looked up.
  outcome.failure = SendAndDeliver(fleet, {&receiver}, 1, chunks, bytes, limit, outcome.figures, Senders::Stay);
  waking.join();
  if (outcome.Ok()) outcome.failure = CheckReceived("the busy receiver", receiver, 1, chunks);
  return Finish(fleet, std::move(outcome), limit);
}

}  // namespace Kestrova::load
