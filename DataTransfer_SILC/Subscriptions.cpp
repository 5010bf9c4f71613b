// The subscriber table and Stop.
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/client/Client.h"

namespace Kestrova {

void SilcDataTransfer::Subscribe(KIChunkReceiver* receiver, const KUID& id) {
  if (receiver == nullptr || IsSubscribed(id, receiver)) return;
  subscribers.emplace_hint(subscribers.upper_bound(id), id, receiver);
}

void SilcDataTransfer::Stop() {
  subscribers.clear();
  ForgetChannelSecret();
  if (client != nullptr && !stopped) client->Stop();
  stopped = true;
  ReleaseStoppedClient();
}

}  // namespace Kestrova
