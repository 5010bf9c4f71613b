// SPDX-License-Identifier: Apache-2.0
// Chunks far larger than one channel message between two transfer objects through the local SILC server (started
// here on a free loopback port, or any server given with --server HOST:PORT): the sender in this process, the
// receiver in a child process of its own, so that its memory is its own. Prints, per chunk size: how long the Send
// call took, when the last fragment had left the sender, the time from Send to ReceiveChunk and the throughput,
// whether the chunk arrived whole, the most the receiver's reassembly held, and the receiver's peak resident set.
// Then a flood of fragment sets that never complete, from many senders, into one object's reassembly: the memory
// it holds against its bound, and after the time-out.
// Usage: bench_large_chunks [--server HOST:PORT]
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/client/Client.h"
#include "bench/silc/measure.h"
#include "bench/component/BenchServer.h"
#include "server/tests/ServerProcess.h"
#include "silc/wire/Partial.h"
#include "xml/XmlNode.h"
#include "xml/XmlText.h"

namespace {

using namespace Kestrova;
using Clock = std::chrono::steady_clock;

constexpr const char* kKindText = "{6B535300-0000-4000-8000-0000000000BF}";
constexpr const char* kChannel = "kss-large-bench";
constexpr std::size_t kSizes[] = {std::size_t{1} << 20, std::size_t{8} << 20};

// Heap bytes in use, the large blocks that malloc maps on their own included.
std::size_t HeapInUse() {
  const auto info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

double Mb(double bytes) { return bytes / (1024.0 * 1024.0); }

XmlOwned<TiXmlElement> MakeChunk(std::size_t bytes) {
  auto chunk = MakeXml<TiXmlElement>("chunk");
  chunk->SetAttribute("id", kKindText);
  chunk->SetAttribute("size", std::to_string(bytes).c_str());
  chunk->LinkEndChild(new TiXmlText(std::string(bytes, 'p').c_str()));
  return chunk;
}

// Whether the chunk holds as much text as its "size" attribute says.
bool Whole(const TiXmlElement& chunk) {
  const char* size = chunk.Attribute("size");
  const char* text = chunk.GetText();
  return size != nullptr && text != nullptr && std::to_string(std::strlen(text)) == size;
}

class Arrivals final : public KIChunkReceiver {
 public:
  KIObjectBase* QueryInterface(const KUID&) override { return nullptr; }
  void ListInterfaces(KIKUIDList1*) override {}
  const char* GetName() override { return "arrivals"; }
  bool ReceiveChunk(KIXMLNode1* chunk) override {
    whole = Whole(*EngineNode(chunk)->ToElement());
    arrivedNs = silc::bench::MonotonicNs();
    ++received;
    return true;
  }
  int received = 0;
  bool whole = false;
  std::int64_t arrivedNs = 0;
};

void WriteLine(int fd, const std::string& line) {
  const std::string text = line + "\n";
  if (::write(fd, text.data(), text.size()) < 0) std::perror("bench_large_chunks: pipe");
}

// The receiving process: joins, then reports each chunk as "arrival-ns whole most-held-bytes peak-rss-kb".
[[noreturn]] void Receive(const std::string& server, const std::string& base, int out) {
  SilcDataTransfer transfer;
  Arrivals arrivals;
  KUID kind{};
  ParseKUID(kKindText, kind);
  transfer.Subscribe(&arrivals, kind);
  if (!bench::Join(transfer, server, kChannel, base + "/receiver")) {
    WriteLine(out, "failed");
    ::_exit(1);
  }
  WriteLine(out, "joined");
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  std::size_t held = 0;
  while (arrivals.received < static_cast<int>(std::size(kSizes)) && Clock::now() < deadline) {
    const int before = arrivals.received;
    held = std::max(held, transfer.session->Partials().HeldBytes());
    transfer.RunStep();
    if (arrivals.received == before) continue;
    WriteLine(out, std::to_string(arrivals.arrivedNs) + " " + (arrivals.whole ? "1" : "0") + " " +
                       std::to_string(held) + " " + std::to_string(silc::bench::PeakResidentKb()));
    held = 0;
  }
  transfer.Stop();
  ::_exit(0);
}

// Reads one line from the child, driving the sender meanwhile when there is one (and noting when its queue ran
// empty); nullopt after 120 s or at the end of the pipe.
std::optional<std::string> ReadLine(int in, SilcDataTransfer* sender, std::int64_t* drainedNs = nullptr) {
  std::string line;
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  while (Clock::now() < deadline) {
    char c = 0;
    const ssize_t n = ::read(in, &c, 1);
    if (n == 0) return std::nullopt;
    if (n == 1 && c == '\n') return line;
    if (n == 1) {
      line.push_back(c);
      continue;
    }
    if (sender == nullptr) {
      ::usleep(1000);
      continue;
    }
    sender->RunStep();
    if (drainedNs != nullptr && *drainedNs == 0 && sender->client->QueuedBytes(sender->connection) == 0)
      *drainedNs = silc::bench::MonotonicNs();
  }
  return std::nullopt;
}

void Transfer(const std::string& server, const std::string& base) {
  int fds[2];
  if (::pipe(fds) != 0) return std::perror("bench_large_chunks: pipe");
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    Receive(server, base, fds[1]);
  }
  ::close(fds[1]);
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  SilcDataTransfer sender;
  // The sender connects once the receiver has joined: a server may lose one of two connections that start at
  // the same instant (silcd 1.1 does).
  if (ReadLine(fds[0], nullptr) != "joined" || !bench::Join(sender, server, kChannel, base + "/sender")) {
    std::fprintf(stderr, "the two objects did not join\n");
  } else {
    for (int i = 0; i < 300; ++i) sender.RunStep();  // both learn of each other
    std::printf("%-9s %9s %9s %11s %8s %6s %14s %16s\n", "chunk", "Send ms", "out ms", "deliver ms", "MB/s",
                "whole", "recv held MB", "recv peak RSS MB");
    for (std::size_t size : kSizes) {
      const auto chunk = MakeChunk(size);
      const std::int64_t start = silc::bench::MonotonicNs();
      sender.Send(NodeFace(chunk.get()));
      const std::int64_t called = silc::bench::MonotonicNs();
      std::int64_t drained = 0;
      const auto report = ReadLine(fds[0], &sender, &drained);
      long long arrived = 0, held = 0, rss = 0;
      int whole = 0;
      if (!report || std::sscanf(report->c_str(), "%lld %d %lld %lld", &arrived, &whole, &held, &rss) != 4) {
        std::printf("%-9zu did not arrive\n", size);
        break;
      }
      const auto ms = [start](std::int64_t t) { return t == 0 ? -1.0 : static_cast<double>(t - start) * 1e-6; };
      std::printf("%-9zu %9.1f %9.1f %11.1f %8.1f %6s %14.1f %16.1f\n", size, ms(called), ms(drained), ms(arrived),
                  Mb(static_cast<double>(size)) / (ms(arrived) * 1e-3), whole ? "yes" : "NO",
                  Mb(static_cast<double>(held)), static_cast<double>(rss) / 1024.0);
    }
  }
  sender.Stop();
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
}

// Many senders each open as many assemblies as they may and never finish one.
void Flood() {
  SilcDataTransfer receiver;
  receiver.MakeSession();
  const auto& limits = receiver.session->Partials().Limits();
  const std::string piece(60000, 'f');
  const std::size_t before = HeapInUse();
  std::size_t fed = 0, heldPeak = 0, heapPeak = before;
  const int senders = 1000;
  const int idsPerSender = 8;
  for (int s = 0; s < senders; ++s) {
    silc::Bytes sender(16, static_cast<std::uint8_t>(s));
    sender[0] = static_cast<std::uint8_t>(s >> 8);
    for (int k = 0; k < idsPerSender; ++k) {
      const silc::Bytes fragment = silc::wire::EncodePartialFragment(
          {"flood-" + std::to_string(k), static_cast<std::uint32_t>(1 + k % 3), std::nullopt}, silc::AsBytes(piece));
      silc::client::ClientEntry flooder{sender, "flood"};
      receiver.session->ChannelMessageArrived(flooder, SilcDataTransfer::kDataFlag, fragment, {});
      fed += fragment.size();
      heldPeak = std::max(heldPeak, receiver.session->Partials().HeldBytes());
      heapPeak = std::max(heapPeak, HeapInUse());
    }
  }
  std::printf("flood: %d senders x %d unfinished chunks, %.0f MB of fragments fed\n", senders, idsPerSender,
              Mb(static_cast<double>(fed)));
  std::printf("flood: held at most %.1f MB in %zu assemblies (bound %.1f MB); heap growth at most %.1f MB\n",
              Mb(static_cast<double>(heldPeak)), receiver.session->Partials().Assemblies(),
              Mb(static_cast<double>(limits.maxHeldBytes)), Mb(static_cast<double>(heapPeak - before)));
  receiver.session->ExpireAssemblies(Clock::now() + limits.idleTimeout);
  std::printf("flood: after the %llds time-out: %zu assemblies, %zu bytes held, heap growth %.1f MB\n",
              static_cast<long long>(limits.idleTimeout.count()), receiver.session->Partials().Assemblies(),
              receiver.session->Partials().HeldBytes(), Mb(static_cast<double>(HeapInUse()) - static_cast<double>(before)));
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> server;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--server") server = argv[i + 1];
  }
  std::unique_ptr<silc::server::testing::ServerProcess> local;
  server = Kestrova::bench::BenchServer(server, local);
  if (!server) return 1;
  const std::string base = std::filesystem::temp_directory_path() / ("kss-large-bench-" + std::to_string(getpid()));
  std::printf("server %s\n", server->c_str());
  Transfer(*server, base);
  Flood();
  std::filesystem::remove_all(base);
  return 0;
}
