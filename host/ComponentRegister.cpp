// SPDX-License-Identifier: Apache-2.0
#include "host/ComponentRegister.h"

#include <algorithm>
#include <cstring>

namespace Kestrova::host {

KIScheduledObject* ComponentRegister::GetObjectAt(std::uint32_t index) {
  return index < objects_.size() ? objects_[index] : nullptr;
}

KIScheduledObject* ComponentRegister::FindObject(const char* displayName) {
  if (displayName == nullptr) return nullptr;
  for (KIScheduledObject* object : objects_) {
    const char* name = object->GetDisplayName();
    if (name != nullptr && std::strcmp(name, displayName) == 0) return object;
  }
  return nullptr;
}

bool ComponentRegister::UnregisterObject(KIScheduledObject* object) {
  const auto found = std::find(objects_.begin(), objects_.end(), object);
  if (found == objects_.end()) return false;
  objects_.erase(found);
  return true;
}

bool ComponentRegister::RegisterObject(KIScheduledObject* object) {
  if (object == nullptr) return false;
  if (std::find(objects_.begin(), objects_.end(), object) == objects_.end()) objects_.push_back(object);
  return true;
}

}  // namespace Kestrova::host
