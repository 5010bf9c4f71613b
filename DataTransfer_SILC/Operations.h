// SPDX-License-Identifier: Apache-2.0
// The table of client callbacks the component hands its SILC client.
#pragma once

#include "silc/client/Client.h"

namespace Kestrova {

// The fifteen entries in the library's order; the same static table for the life of the library.
const silc::client::ClientOperations& ClientOperationsTable();

}  // namespace Kestrova
