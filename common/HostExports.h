// SPDX-License-Identifier: Apache-2.0
// The functions that cross the boundary between the host executable and a plug-in module by name.
#pragma once

#include "Kestrova.h"

extern "C" {

// Exported by the host executable: appends to `list` every host object that offers the interface `id`. The
// host keeps no pointer to the list, which lives only for the call. Plug-ins ignore the result.
bool GetFactoriesWithInterface(const Kestrova::KUID* id, Kestrova::KIObjectBaseList1* list);

// Exported by the plug-in module: hands the module's object to the host's register and returns what the
// register answered.
bool GetComponentInfo(Kestrova::KIComponentInfo* info);

// The type of GetComponentInfo, for hosts that look it up with dlsym.
using GetComponentInfoFunction = bool (*)(Kestrova::KIComponentInfo* info);
}
