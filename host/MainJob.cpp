#include "host/MainJob.h"

#include <chrono>
#include <thread>

#include "common/KUIDList.h"
#include "host/ComponentRegister.h"
#include "host/ConfigurationElement.h"

namespace Kestrova::host {
namespace {

constexpr auto kRoundPause = std::chrono::milliseconds(10);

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

void Configure(KIScheduledObject* object, const Options& options, std::FILE* out) {
  auto* configuration = static_cast<KIAcceptConfiguration1*>(object->QueryInterface(KIAcceptConfiguration1::kId));
  if (configuration == nullptr) return;
  const auto root = ConfigurationElement(options.server, options.channel);
  std::fprintf(out, "  configured: %s\n", configuration->Configure(NodeFace(root.get())) ? "yes" : "no");
}

struct Round {
  float result;
  float progress;
  bool running;
};

// Joined (1.0), failed (-1.0 from either call) or ended: nothing more will happen by driving on.
bool Settled(const Round& round) {
  return round.result < 0.0f || round.progress == 1.0f || round.progress < 0.0f || !round.running;
}

// Drives the object until its channel is joined, its session failed or ended, or the rounds or the time run out,
// printing each round that changed something. True when the channel was joined (or nothing was to be driven).
bool Drive(KIScheduledObject* object, const Options& options, std::FILE* out) {
  if (options.rounds == 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  Round last{0.0f, -2.0f, true};
  for (int n = 1;; ++n) {
    const Round round{object->RunStep(), object->GetProgress(), object->IsRunning(0)};
    if (round.progress != last.progress || round.running != last.running || round.result != last.result) {
      std::fprintf(out, "  round %d: RunStep %.1f, progress %.1f, running %s\n", n, round.result, round.progress,
                   round.running ? "yes" : "no");
    }
    last = round;
    if (Settled(round) || n == options.rounds || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kRoundPause);
  }
  object->Stop();
  std::fprintf(out, "  stopped\n");
  return last.result >= 0.0f && last.progress == 1.0f && last.running;
}

}  // namespace

ExitCode RunMainJob(const Options& options, ComponentRegister& components, std::FILE* out) {
  bool sessionsHeld = true;
  for (std::uint32_t i = 0; i < components.GetObjectCount(); ++i) {
    KIScheduledObject* object = components.GetObjectAt(i);
    PrintFaces(object, out);
    Configure(object, options, out);
    sessionsHeld = Drive(object, options, out) && sessionsHeld;
  }
  return sessionsHeld ? kExitDone : kExitSessionFailed;
}

}  // namespace Kestrova::host
