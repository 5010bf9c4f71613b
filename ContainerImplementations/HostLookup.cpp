// SPDX-License-Identifier: Apache-2.0
#include "ContainerImplementations/ObjectBaseList.h"
#include "common/HostExports.h"

namespace Kestrova {

KIDirectoryProvider* FindHostObject() {
  ObjectBaseList found;
  GetFactoriesWithInterface(&KIDirectoryProvider::kId, &found);
  KIObjectBase* object = found.GetCurrent();
  if (object == nullptr) return nullptr;
  return static_cast<KIDirectoryProvider*>(object->QueryInterface(KIDirectoryProvider::kId));
}

}  // namespace Kestrova
