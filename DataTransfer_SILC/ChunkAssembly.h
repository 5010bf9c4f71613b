// SPDX-License-Identifier: Apache-2.0
// Chunks too large for one channel message arrive as message/partial fragments; the component puts them
// together within bounds that follow from the largest chunk it accepts.
#pragma once

#include <chrono>
#include <cstddef>

#include "silc/client/PartialAssembler.h"

namespace Kestrova {

// Open assemblies one member may have at a time, and how long one may wait for its next fragment.
constexpr std::size_t kChunkAssembliesPerSender = 4;
constexpr std::chrono::seconds kChunkFragmentTimeout{60};

// Entities up to largestChunk bytes; all open assemblies together hold at most four such chunks.
silc::client::AssemblyLimits ChunkAssemblyLimits(std::size_t largestChunk);

}  // namespace Kestrova
