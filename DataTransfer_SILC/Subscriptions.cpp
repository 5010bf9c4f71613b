// The subscriber table and Stop.
#include "DataTransfer_SILC/SilcDataTransfer.h"

namespace Kestrova {

void SilcDataTransfer::Subscribe(KIChunkReceiver* receiver, const KUID& id) {
  if (receiver == nullptr || IsSubscribed(id, receiver)) return;
  subscribers.emplace_hint(subscribers.upper_bound(id), id, receiver);
}

void SilcDataTransfer::Stop() {
  subscribers.clear();
  stopped = true;
}

}  // namespace Kestrova
