// SPDX-License-Identifier: Apache-2.0
// The host objects that GetFactoriesWithInterface offers to plug-ins.
#pragma once

#include <kestrova/Kestrova.h>

namespace Kestrova::host {

// Offers `directory` for KIDirectoryProvider from now on (null: offers nothing). The host keeps it alive
// while plug-ins may ask.
void OfferKeyDirectory(KIDirectoryProvider* directory);

}  // namespace Kestrova::host
