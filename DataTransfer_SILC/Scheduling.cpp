// SPDX-License-Identifier: Apache-2.0
// The scheduling face: each call lets the client do its work once the session is up.
#include "DataTransfer_SILC/SilcDataTransfer.h"

namespace Kestrova {

float SilcDataTransfer::RunStep() {
  if (stopped) return StepDrain();
  if (!started && !BringUp()) return -1.0f;
  RunSchedulerPass();
  return 1.0f;
}

float SilcDataTransfer::GetProgress() {
  RunSchedulerPass();
  return progress;
}

bool SilcDataTransfer::IsRunning(std::uint64_t) {
  RunSchedulerPass();
  return !ended;
}

}  // namespace Kestrova
