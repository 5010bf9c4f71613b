// SPDX-License-Identifier: Apache-2.0
// Per-message cost of the client library's channel-message path, send and receive, through the whole engine
// (packet layer, channel key, member look-up, callback), for 200 B, 4 KB and 60 KB messages: CPU time per
// message, calls into the random generator per message, and resident memory before and after many messages; and the
// time to queue a burst of 10 000 and 20 000 messages that the socket has not taken yet.
#include <cstdio>
#include <string>

#include "bench/silc/measure.h"
#include "silc/client/Engine.h"
#include "silc/client/tests/ScriptedServer.h"

namespace {

using namespace silc;
using namespace silc::client;
using silc::client::testing::ScriptedServer;

std::size_t gReceived = 0;
ChannelEntry* gChannel = nullptr;

void CountMessage(Client*, Connection*, ClientEntry*, ChannelEntry*, std::uint16_t, ByteView, const SignatureCheck&) {
  ++gReceived;
}
void KeepChannel(Client*, Connection*, bool, const CommandReply& reply) { gChannel = reply.channel; }

const ClientOperations kOps = {nullptr, CountMessage, nullptr, nullptr, nullptr, KeepChannel, nullptr, nullptr,
                               nullptr, nullptr,      nullptr, nullptr, nullptr, nullptr,     nullptr};

double CpuSeconds() { return static_cast<double>(bench::ProcessCpuNs()) * 1e-9; }

void Pump(Engine& engine, ScriptedServer& server) {
  for (int i = 0; i < 100; ++i) {
    Bytes up(engine.Output().begin(), engine.Output().end());
    engine.Consumed(up.size(), TimePoint{});
    server.Receive(up);
    Bytes down = server.TakeOutput();
    if (!down.empty()) engine.Receive(down, TimePoint{});
    if (up.empty() && down.empty()) return;
  }
}

void Measure(Engine& engine, ScriptedServer& server, const wire::ClientId& bob, std::size_t size, int count) {
  std::string text(size, 'm');
  ByteView data = AsBytes(text);

  std::size_t rand0 = silc::bench::RandCalls();
  double start = CpuSeconds();
  for (int i = 0; i < count; ++i) {
    engine.SendChannelMessage(gChannel, 0x0080, data);
    engine.Consumed(engine.Output().size(), TimePoint{});
  }
  double send = (CpuSeconds() - start) / count;
  double sendRand = static_cast<double>(silc::bench::RandCalls() - rand0) / count;

  // Relayed messages, made ahead, fed in slices the size a socket read gives.
  for (int i = 0; i < count; ++i) server.RelayMessage(bob, 0x0080, text);
  Bytes stream = server.TakeOutput();
  gReceived = 0;
  start = CpuSeconds();
  for (std::size_t at = 0; at < stream.size(); at += 65536)
    engine.Receive(ByteView(stream).subspan(at, std::min<std::size_t>(65536, stream.size() - at)), TimePoint{});
  double receive = (CpuSeconds() - start) / count;
  std::printf("%6zu B  send %8.2f us (%.2f RAND calls)   receive %8.2f us   %zu/%d delivered   %7.1f MB/s in\n",
              size, send * 1e6, sendRand, receive * 1e6, gReceived, count,
              static_cast<double>(size) / receive / 1e6);
}

// A host that sends a burst in one round: count messages queued before the socket takes any of them.
void Burst(Engine& engine, std::size_t size, int count) {
  std::string text(size, 'b');
  double start = CpuSeconds();
  for (int i = 0; i < count; ++i) engine.SendChannelMessage(gChannel, 0x0080, AsBytes(text));
  double queued = CpuSeconds() - start;
  std::size_t bytes = engine.Output().size();
  engine.Consumed(bytes, TimePoint{});
  std::printf("burst of %5d x %zu B queued in %7.3f s CPU (%zu bytes waiting)\n", count, size, queued, bytes);
}

}  // namespace

int main() {
  ScriptedServer server;
  wire::ClientId bob = testing::MakeClientId(2);
  server.AddMember(bob, "bob");
  auto client = Client::Create(kOps, nullptr, nullptr);
  EngineSettings settings;
  settings.username = "bench";
  settings.realname = "Bench";
  settings.keyPair = &testing::ClientKeyPair();
  Engine engine(Events(kOps, client.get(), nullptr), settings);
  engine.Start(TimePoint{});
  Pump(engine, server);
  Bytes ownId = wire::EncodeIdPayload(server.clientId);
  CommandArgument join[] = {{1, AsBytes("bench")}, {2, ownId}};
  engine.SendCommand(14, 0, join);
  Pump(engine, server);
  if (!engine.Connected() || gChannel == nullptr) {
    std::fprintf(stderr, "bench: could not join: %s\n", server.failure.c_str());
    return 1;
  }
  std::printf("client channel-message path, aes-256-cbc + hmac-sha1-96 channel key, aes-256-ctr session\n");
  long before = bench::ResidentKb();
  for (int round = 0; round < 2; ++round) {
    Measure(engine, server, bob, 200, 20000);
    Measure(engine, server, bob, 4096, 5000);
    Measure(engine, server, bob, 60000, 500);
    std::printf("resident memory after round %d: %ld KB (before: %ld KB)\n", round + 1, bench::ResidentKb(), before);
  }
  Burst(engine, 200, 10000);
  Burst(engine, 200, 20000);
  return 0;
}
