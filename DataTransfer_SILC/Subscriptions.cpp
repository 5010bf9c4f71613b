// The subscriber table and Stop.
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/client/Client.h"

namespace Kestrova {

void SilcDataTransfer::Subscribe(KIChunkReceiver* receiver, const KUID& id) {
  if (receiver == nullptr || IsSubscribed(id, receiver)) return;
  subscribers.emplace_hint(subscribers.upper_bound(id), id, receiver);
}

// Before the bring-up has made a client there is nothing to stop: only the table is emptied, and the next
// RunStep brings the session up as usual, with its channel secret.
void SilcDataTransfer::Stop() {
  subscribers.clear();
  if (client == nullptr) return;
  ForgetChannelSecret();
  if (!stopped) client->Stop();
  stopped = true;
  ReleaseStoppedClient();
}

}  // namespace Kestrova
