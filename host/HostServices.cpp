// SPDX-License-Identifier: Apache-2.0
#include "host/HostServices.h"

#include <kestrova/HostExports.h>

namespace Kestrova::host {
namespace {

KIDirectoryProvider* offeredDirectory = nullptr;

}  // namespace

void OfferKeyDirectory(KIDirectoryProvider* directory) { offeredDirectory = directory; }

}  // namespace Kestrova::host

extern "C" bool GetFactoriesWithInterface(const Kestrova::KUID* id, Kestrova::KIObjectBaseList1* list) {
  using Kestrova::host::offeredDirectory;
  if (id == nullptr || list == nullptr) return false;
  if (*id == Kestrova::KIDirectoryProvider::kId && offeredDirectory != nullptr) {
    list->Add(offeredDirectory);
    return true;
  }
  return false;
}
