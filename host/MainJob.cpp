// SPDX-License-Identifier: Apache-2.0
#include "host/MainJob.h"

#include <chrono>
#include <thread>

#include <kestrova/KUIDList.h>

#include "host/ComponentRegister.h"
#include "host/ChunkPrinter.h"
#include "host/ConfigurationElement.h"
#include "host/SecretFile.h"

namespace Kestrova::host {
namespace {

constexpr auto kRoundPause = std::chrono::milliseconds(10);
constexpr int kLingerRounds = 30;
constexpr auto kStopWait = std::chrono::seconds(60);  // the object gives up on its own well before

struct NamedId {
  const char* name;
  KUID id;
};

constexpr NamedId kKnownInterfaces[] = {
    {"KIAcceptConfiguration1", KIAcceptConfiguration1::kId},
    {"KIAcceptConfiguration1", KIAcceptConfiguration1::kIdAlternate},
    {"KIDataTransfer1", KIDataTransfer1::kId},
    {"KIScheduledObject", KIScheduledObject::kId},
};

void PrintFaces(KIScheduledObject* object, std::FILE* out) {
  std::fprintf(out, "object \"%s\", name \"%s\"\n", object->GetDisplayName(), object->GetName());
  for (const NamedId& known : kKnownInterfaces) {
    KIObjectBase* face = object->QueryInterface(known.id);
    std::fprintf(out, "  %s %s: %s\n", ToText(known.id).c_str(), known.name, face != nullptr ? "answered" : "none");
  }
  KUIDList listed;
  object->ListInterfaces(&listed);
  std::fprintf(out, "  lists %u interfaces:", listed.GetCount());
  while (!listed.IsAtEnd()) std::fprintf(out, " %s", ToText(*listed.GetNext()).c_str());
  std::fprintf(out, "\n  scheduling hints %d and %d\n", object->GetSchedulingHintA(), object->GetSchedulingHintB());
}

void Configure(KIScheduledObject* object, const Options& options, ConfigurationSecrets& secrets, std::FILE* out) {
  auto* configuration = QueryFace<KIAcceptConfiguration1>(object);
  if (configuration == nullptr) return;
  const XmlNodePtr root = ConfigurationElement(options, secrets);
  for (std::optional<std::string>* secret : {&secrets.channelSecret, &secrets.serverPassphrase})
    if (*secret) WipeSecret(**secret);
  const bool configured = configuration->Configure(root.get());
  WipeSecrets(*root);
  std::fprintf(out, "  configured: %s\n", configured ? "yes" : "no");
}

struct Round {
  float result;
  float progress;
  bool running;

  bool Joined() const { return result >= 0.0f && progress == 1.0f && running; }
  // The bring-up or the connection attempt failed, or the session ended: driving on changes nothing.
  bool Failed() const { return result < 0.0f || progress < 0.0f || !running; }
};

// Hands the --send chunks to the object once joined: all in the first joined round, or with --rate the k-th chunk
// k/rate seconds after the join.
class ChunkFeed {
 public:
  ChunkFeed(const std::vector<XmlNodePtr>& chunks, int rate) : chunks_(chunks), rate_(rate) {}

  // Sends the chunks due at now; the first call is the join.
  void Feed(KIDataTransfer1* transfer, std::chrono::steady_clock::time_point now, std::FILE* out) {
    if (!fed_) joined_ = now;
    fed_ = true;
    if (Done()) return;
    // Send tells the host nothing: whether a chunk went out, or why not, only the plug-in's own lines say. The
    // root element goes out, not its document: the placeholder is rewritten in elements only.
    for (const std::size_t due = Due(now); next_ < due; ++next_)
      transfer->Send(QueryFace<KIXMLNode1>(chunks_[next_]->FirstChildElement()));
    if (Done()) std::fprintf(out, "  handed %zu chunks to the plug-in\n", chunks_.size());
  }
  bool Done() const { return next_ == chunks_.size(); }
  // Whether the channel was joined: only then can anything be owed to the server.
  bool Fed() const { return fed_; }
  // Says how far a feed that was cut short got.
  void ReportUnsent(std::FILE* out) const {
    if (fed_ && !Done()) std::fprintf(out, "  handed %zu of %zu chunks to the plug-in\n", next_, chunks_.size());
  }

 private:
  std::size_t Due(std::chrono::steady_clock::time_point now) const {
    if (rate_ == 0) return chunks_.size();
    const double periods = std::chrono::duration<double>(now - joined_).count() * rate_;
    return std::min(chunks_.size(), static_cast<std::size_t>(periods) + 1);
  }

  const std::vector<XmlNodePtr>& chunks_;
  const int rate_;
  bool fed_ = false;
  std::size_t next_ = 0;
  std::chrono::steady_clock::time_point joined_{};
};

// After Stop the object still sends what it had accepted: RunStep gives 0.0 while it does, then 1.0 once all
// went out or -1.0 when some did not. True when all went out.
bool AwaitStop(KIScheduledObject* object, std::FILE* out) {
  const auto deadline = std::chrono::steady_clock::now() + kStopWait;
  float result = object->RunStep();
  while (result == 0.0f && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kRoundPause);
    result = object->RunStep();
  }
  if (result > 0.0f) return true;
  std::fprintf(out, "  not everything sent went out before the connection closed\n");
  return false;
}

// Drives the object until its channel is joined and, once joined, the chunks are sent (at once or at the --rate)
// and the --count chunks have arrived (then a few rounds more to let the last messages out), or until its session
// fails or ends, or the rounds or the time run out, then stops it and waits until what it sent went out. Prints
// each round that changed something. Done when the channel was joined, every chunk was sent, the chunks arrived and
// everything sent reached the server (or nothing was to be driven).
ExitCode Drive(KIScheduledObject* object, const Options& options, const std::vector<XmlNodePtr>& chunks,
               const ChunkPrinter& printer, std::FILE* out) {
  if (options.rounds == 0) return kExitDone;
  auto* transfer = QueryFace<KIDataTransfer1>(object);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  Round last{0.0f, -2.0f, true};
  ChunkFeed feed(chunks, options.rate);
  int linger = -1;
  for (int n = 1;; ++n) {
    const Round round{object->RunStep(), object->GetProgress(), object->IsRunning(0)};
    if (round.progress != last.progress || round.running != last.running || round.result != last.result) {
      std::fprintf(out, "  round %d: RunStep %.1f, progress %.1f, running %s\n", n, round.result, round.progress,
                   round.running ? "yes" : "no");
    }
    last = round;
    if (round.Joined()) feed.Feed(transfer, std::chrono::steady_clock::now(), out);
    const bool done =
        round.Joined() && feed.Done() && (options.count < 0 || printer.Received() >= options.count);
    if (done && linger < 0) linger = kLingerRounds;
    if (round.Failed() || linger == 0 || n == options.rounds || std::chrono::steady_clock::now() >= deadline) break;
    if (linger > 0) --linger;
    std::this_thread::sleep_for(kRoundPause);
  }
  object->Stop();
  feed.ReportUnsent(out);
  std::fprintf(out, "  stopped after %d chunks\n", printer.Received());
  // Nothing can be owed by a session that never joined: it sent nothing.
  const bool flushed = !feed.Fed() || AwaitStop(object, out);
  if (!last.Joined() || !feed.Done() || (options.count >= 0 && printer.Received() < options.count))
    return kExitSessionFailed;
  return flushed ? kExitDone : kExitNotSent;
}

void Subscribe(KIScheduledObject* object, const std::vector<KUID>& kinds, ChunkPrinter& printer) {
  auto* transfer = QueryFace<KIDataTransfer1>(object);
  for (const KUID& kind : kinds) transfer->Subscribe(&printer, kind);
}

}  // namespace

ExitCode RunMainJob(const Options& options, const std::vector<XmlNodePtr>& chunks,
                    ComponentRegister& components, std::FILE* out, ConfigurationSecrets secrets) {
  ExitCode code = kExitDone;
  for (std::uint32_t i = 0; i < components.GetObjectCount(); ++i) {
    KIScheduledObject* object = components.GetObjectAt(i);
    PrintFaces(object, out);
    Configure(object, options, secrets, out);
    auto* transfer = QueryFace<KIDataTransfer1>(object);
    ChunkPrinter printer(out, options.echo ? transfer : nullptr);
    Subscribe(object, options.subscriptions, printer);
    const ExitCode driven = Drive(object, options, chunks, printer, out);
    if (code == kExitDone) code = driven;
  }
  return code;
}

}  // namespace Kestrova::host
