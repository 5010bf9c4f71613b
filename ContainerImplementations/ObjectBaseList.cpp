// SPDX-License-Identifier: Apache-2.0
#include "ContainerImplementations/ObjectBaseList.h"

namespace Kestrova {

KIObjectBase* ObjectBaseList::GetCurrent() {
  KIObjectBase* const* current = items_.Current();
  return current != nullptr ? *current : nullptr;
}

KIObjectBase* ObjectBaseList::GetNext() {
  KIObjectBase* current = GetCurrent();
  MoveNext();
  return current;
}

}  // namespace Kestrova
