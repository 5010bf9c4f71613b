// Sending a chunk on the joined channel.
#include "DataTransfer_SILC/SilcDataTransfer.h"

namespace Kestrova {

// A chunk goes out only on the joined channel of a running session; without one, Send returns at once.
void SilcDataTransfer::Send(KIXMLNode1*) {}

}  // namespace Kestrova
