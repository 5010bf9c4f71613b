#include "DataTransfer_SILC/SilcDataTransfer.h"

#include "DataTransfer_SILC/Settings.h"
#include "silc/client/OutputDrain.h"

namespace Kestrova {

SilcDataTransfer::SilcDataTransfer() : server(Installation().defaultServer) {}

SilcDataTransfer::~SilcDataTransfer() { ForgetChannelSecret(); }

}  // namespace Kestrova
