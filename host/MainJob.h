// SPDX-License-Identifier: Apache-2.0
// What kss-host does with a loaded module: registers its object, configures it, drives its scheduling face and
// prints what it sees.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <kestrova/Xml.h>

#include "host/ConfigurationElement.h"
#include "host/Options.h"

#include "host/Options.h"

namespace Kestrova::host {

class ComponentRegister;

enum ExitCode : int {
  kExitDone = 0,
  kExitSessionFailed = 1,
  kExitUsage = 2,
  kExitModule = 3,
  kExitKeyDirectory = 4,
  kExitNotSent = 5,  // joined, but chunks it sent never reached the server
};

// Runs the job on the objects `components` holds after the module's GetComponentInfo, sending `chunks` once
// joined, writing to `out`. The secrets are wiped once configured.
ExitCode RunMainJob(const Options& options, const std::vector<XmlNodePtr>& chunks,
                    ComponentRegister& components, std::FILE* out, ConfigurationSecrets secrets);

}  // namespace Kestrova::host
