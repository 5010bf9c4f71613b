#include "DataTransfer_SILC/SilcDataTransfer.h"

#include "DataTransfer_SILC/ChunkAssembly.h"
#include "DataTransfer_SILC/Settings.h"

namespace Kestrova {

SilcDataTransfer::SilcDataTransfer()
    : server(Installation().defaultServer), partials(ChunkAssemblyLimits(Installation().maxChunkBytes)) {}

}  // namespace Kestrova
