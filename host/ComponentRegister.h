// SPDX-License-Identifier: Apache-2.0
// The host's KIComponentInfo: the register of the objects that loaded components hand over.
#pragma once

#include <vector>

#include <kestrova/InterfaceTable.h>

namespace Kestrova::host {

class ComponentRegister final : public ImplementsInterfaces<ComponentRegister, KIComponentInfo> {
 public:
  static constexpr InterfaceTable<ComponentRegister, 1> kInterfaces{
      " ## NAME ## [.\\kss-host]", {{{KIComponentInfo::kId, &CastTo<ComponentRegister, KIComponentInfo>}}}};

  const char* GetHostName() override { return "kss-host"; }
  std::int32_t GetHostVersion() override { return 1; }
  std::uint32_t GetObjectCount() override { return static_cast<std::uint32_t>(objects_.size()); }
  KIScheduledObject* GetObjectAt(std::uint32_t index) override;
  KIScheduledObject* FindObject(const char* displayName) override;
  bool UnregisterObject(KIScheduledObject* object) override;
  // Keeps each object once; a second registration of the same object changes nothing and succeeds.
  bool RegisterObject(KIScheduledObject* object) override;

 private:
  std::vector<KIScheduledObject*> objects_;
};

}  // namespace Kestrova::host
