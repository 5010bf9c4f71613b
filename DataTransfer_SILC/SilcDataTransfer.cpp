// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/SilcDataTransfer.h"

#include "DataTransfer_SILC/SessionEvents.h"
#include "DataTransfer_SILC/Settings.h"
#include "silc/client/OutputDrain.h"

namespace Kestrova {

SilcDataTransfer::SilcDataTransfer()
    : server(Installation().defaultServer), refusals(Installation().maxChunkBytes) {}

SilcDataTransfer::~SilcDataTransfer() { ForgetChannelSecret(); }

}  // namespace Kestrova
