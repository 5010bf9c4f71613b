// SPDX-License-Identifier: Apache-2.0
// The subscriber table, Stop, and what the scheduling face does after Stop.
#include <string>

#include "DataTransfer_SILC/Output.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/client/Client.h"
#include "silc/client/OutputDrain.h"

namespace Kestrova {

void SilcDataTransfer::Subscribe(KIChunkReceiver* receiver, const KUID& id) {
  if (receiver == nullptr || IsSubscribed(id, receiver)) return;
  subscribers.emplace_hint(subscribers.upper_bound(id), id, receiver);
}

// Before the bring-up has made a client there is nothing to stop: only the table is emptied, and the next
// RunStep brings the session up as usual, with its channel secret. Once there is one, nothing is read or
// delivered after Stop, but what Send accepted still goes out: the client hands its queued output to the drain,
// which the following RunStep calls drive.
void SilcDataTransfer::Stop() {
  subscribers.clear();
  if (!session) return;
  ForgetChannelSecret();
  serverPassphrase.Wipe();
  if (!stopped) {
    drain = session->StopAndDrain(stopDrainLimit);
    if (const std::size_t waiting = session->UnsentAtStop(); waiting > 0) {
      chunksNotSent += waiting;
      WriteLine(stderr, {"MyBot: ", std::to_string(waiting),
                         " chunks were not sent: they waited for the connection to come back when Stop came"});
    }
  }
  stopped = true;
  ReleaseStoppedSession();
}

// 0.0 while chunks that Send accepted are still going out, 1.0 once the server has them all, -1.0 when some
// never reached it (said once on the error stream), also when a broken connection or a Stop while away lost some.
float SilcDataTransfer::StepDrain() {
  if (drain) {
    drain->Step();
    if (!drain->Done()) return 0.0f;
    const std::size_t unsent = drain->UnsentMessages();
    drain.reset();
    chunksNotSent += unsent;
    if (unsent > 0) {
      WriteLine(stderr, {"MyBot: ", std::to_string(unsent),
                         " chunks accepted before Stop did not reach the server: it took no more within ",
                         std::to_string(stopDrainLimit.count()), " s or closed the connection"});
    }
  }
  return chunksNotSent > 0 ? -1.0f : 1.0f;
}

}  // namespace Kestrova
