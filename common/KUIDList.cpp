#include "common/KUIDList.h"

namespace Kestrova {

const KUID* KUIDList::GetNext() {
  const KUID* current = GetCurrent();
  MoveNext();
  return current;
}

void KUIDList::Add(const KUID* id) {
  if (id != nullptr) items_.Add(*id);
}

}  // namespace Kestrova
