#include "host/MainJob.h"

#include "common/KUIDList.h"
#include "host/ComponentRegister.h"
#include "host/ConfigurationElement.h"

namespace Kestrova::host {
namespace {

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

// Drives the object; false when every bring-up attempt failed.
bool Drive(KIScheduledObject* object, int steps, std::FILE* out) {
  bool broughtUp = steps == 0;
  for (int step = 1; step <= steps; ++step) {
    const float result = object->RunStep();
    broughtUp = broughtUp || result >= 0.0f;
    std::fprintf(out, "  step %d: RunStep %.1f, progress %.1f, running %s\n", step, result, object->GetProgress(),
                 object->IsRunning(0) ? "yes" : "no");
  }
  object->Stop();
  std::fprintf(out, "  stopped\n");
  return broughtUp;
}

}  // namespace

ExitCode RunMainJob(const Options& options, ComponentRegister& components, std::FILE* out) {
  bool broughtUp = true;
  for (std::uint32_t i = 0; i < components.GetObjectCount(); ++i) {
    KIScheduledObject* object = components.GetObjectAt(i);
    PrintFaces(object, out);
    Configure(object, options, out);
    broughtUp = Drive(object, options.steps, out) && broughtUp;
  }
  return broughtUp ? kExitDone : kExitBringUpFailed;
}

}  // namespace Kestrova::host
