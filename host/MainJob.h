// What kss-host does with a loaded module: registers its object, configures it, drives its scheduling face and
// prints what it sees.
#pragma once

#include <cstdio>

#include "host/Options.h"

namespace Kestrova {
class KIComponentInfo;
}

namespace Kestrova::host {

class ComponentRegister;

enum ExitCode : int {
  kExitDone = 0,
  kExitSessionFailed = 1,
  kExitUsage = 2,
  kExitModule = 3,
  kExitKeyDirectory = 4,
};

// Runs the job on the objects `components` holds after the module's GetComponentInfo, writing to `out`.
ExitCode RunMainJob(const Options& options, ComponentRegister& components, std::FILE* out);

}  // namespace Kestrova::host
