// Bringing the SILC session up and serving it.
//
// The session runs over the project's SILC client library. Until the client is wired in here, the bring-up
// stops after the steps that need no network (the channel name, the host's key directory) and reports
// failure, so no network attempt is made and the next RunStep tries again.
#include "ContainerImplementations/ObjectBaseList.h"
#include "DataTransfer_SILC/ChannelName.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"

namespace Kestrova {

bool SilcDataTransfer::BringUp() {
  if (channelName.empty()) channelName = DefaultChannelName();
  KIDirectoryProvider* keys = FindHostObject();
  return keys != nullptr && keys->GetDirectory() != nullptr && StartClient();
}

bool SilcDataTransfer::StartClient() { return false; }

void SilcDataTransfer::RunSchedulerPass() {}

}  // namespace Kestrova
