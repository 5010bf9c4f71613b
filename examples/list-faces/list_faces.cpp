// SPDX-License-Identifier: Apache-2.0
// Loads a plug-in module as any host does and prints each object it registers with the faces it lists.
// Usage: list-faces [MODULE]   (default: the installed DataTransfer_SILC plug-in)
#include <dlfcn.h>

#include <cstdio>
#include <vector>

#include <kestrova/HostExports.h>
#include <kestrova/InterfaceTable.h>
#include <kestrova/KUIDList.h>

using namespace Kestrova;

// The register the module hands its objects to.
class Register final : public ImplementsInterfaces<Register, KIComponentInfo> {
 public:
  static constexpr InterfaceTable<Register, 1> kInterfaces{
      "list-faces register", {{{KIComponentInfo::kId, &CastTo<Register, KIComponentInfo>}}}};

  const char* GetHostName() override { return "list-faces"; }
  std::int32_t GetHostVersion() override { return 1; }
  std::uint32_t GetObjectCount() override { return static_cast<std::uint32_t>(objects.size()); }
  KIScheduledObject* GetObjectAt(std::uint32_t index) override {
    return index < objects.size() ? objects[index] : nullptr;
  }
  KIScheduledObject* FindObject(const char*) override { return nullptr; }
  bool UnregisterObject(KIScheduledObject*) override { return false; }
  bool RegisterObject(KIScheduledObject* object) override {
    objects.push_back(object);
    return true;
  }

  std::vector<KIScheduledObject*> objects;
};

// The interfaces a transfer object answers for, by name.
const char* FaceName(const KUID& id) {
  const struct {
    KUID id;
    const char* name;
  } known[] = {{KIAcceptConfiguration1::kId, "KIAcceptConfiguration1"},
               {KIAcceptConfiguration1::kIdAlternate, "KIAcceptConfiguration1 (alternate identifier)"},
               {KIDataTransfer1::kId, "KIDataTransfer1"},
               {KIScheduledObject::kId, "KIScheduledObject"}};
  for (const auto& face : known) {
    if (face.id == id) return face.name;
  }
  return "unknown";
}

// Modules ask the host for its objects by interface through this export; this host offers none.
extern "C" bool GetFactoriesWithInterface(const KUID*, KIObjectBaseList1*) { return true; }

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : KESTROVA_PLUGIN_DIR "/DataTransfer_SILC.so";
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "list-faces: cannot load %s: %s\n", path, dlerror());
    return 1;
  }
  auto getComponentInfo = reinterpret_cast<GetComponentInfoFunction>(dlsym(module, "GetComponentInfo"));
  Register objects;
  if (getComponentInfo == nullptr || !getComponentInfo(&objects)) {
    std::fprintf(stderr, "list-faces: %s registered nothing\n", path);
    return 1;
  }
  for (KIScheduledObject* object : objects.objects) {
    std::printf("object \"%s\" (%s)\n", object->GetDisplayName(), object->GetName());
    KUIDList faces;
    object->ListInterfaces(&faces);
    for (const KUID* face = faces.GetNext(); face != nullptr; face = faces.GetNext())
      std::printf("  face %s %s\n", ToText(*face).c_str(), FaceName(*face));
  }
  return 0;
}
