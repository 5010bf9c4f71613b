// SPDX-License-Identifier: Apache-2.0
// The module's export and its one transfer object, built when the module is loaded.
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "common/HostExports.h"

namespace {

Kestrova::SilcDataTransfer transfer;

}  // namespace

extern "C" __attribute__((visibility("default"))) bool GetComponentInfo(Kestrova::KIComponentInfo* info) {
  if (info == nullptr) return false;
  return info->RegisterObject(&transfer);
}
