// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/ChunkAssembly.h"

namespace Kestrova {

silc::client::AssemblyLimits ChunkAssemblyLimits(std::size_t largestChunk) {
  return {largestChunk, kChunkAssembliesPerSender, kChunkAssembliesPerSender * largestChunk, kChunkFragmentTimeout};
}

}  // namespace Kestrova
