// The subscriber table and Stop.
#include "DataTransfer_SILC/SilcDataTransfer.h"

namespace Kestrova {

void SilcDataTransfer::Subscribe(KIChunkReceiver* receiver, const KUID& id) {
  if (receiver == nullptr) return;
  const auto [first, last] = subscribers.equal_range(id);
  for (auto it = first; it != last; ++it) {
    if (it->second == receiver) return;
  }
  subscribers.emplace_hint(last, id, receiver);
}

void SilcDataTransfer::Stop() {
  subscribers.clear();
  stopped = true;
}

}  // namespace Kestrova
