// The library's KIObjectBaseList1, and the look-up of a host service through the host's
// GetFactoriesWithInterface.
#pragma once

#include "common/Kestrova.h"
