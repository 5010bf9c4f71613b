// SPDX-License-Identifier: Apache-2.0
// Data messages from other instances: whole chunk messages, and fragments put together into them.
#include "DataTransfer_SILC/ChunkAssembly.h"

#include <string>

#include "DataTransfer_SILC/ChunkMessage.h"
#include "DataTransfer_SILC/Settings.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"

namespace Kestrova {

silc::client::AssemblyLimits ChunkAssemblyLimits(std::size_t largestChunk) {
  return {largestChunk, kChunkAssembliesPerSender, kChunkAssembliesPerSender * largestChunk, kChunkFragmentTimeout};
}

// A chunk is delivered when its last missing fragment arrives, like any other message at its arrival: a whole
// message that a sender sent while its chunk was still on the way is not held back for it. The text is read
// where it lies, in the message or in the assembled entity (the fragments are gone by then).
void SilcDataTransfer::HandleDataMessage(std::string_view senderNickname, silc::ByteView senderId,
                                         silc::ByteView message) {
  using Outcome = silc::client::PartialAssembler::Outcome;
  const auto added = partials.Add(senderId, message, std::chrono::steady_clock::now());
  if (added.outcome == Outcome::TooLarge) return refusals.Report(senderNickname, ChunkRefusal::TooLarge);
  if (added.outcome != Outcome::NotFragment && added.outcome != Outcome::Complete) return;
  std::string inflated;
  const DecodedChunk chunk = DecodeChunkMessage(added.outcome == Outcome::Complete ? added.entity : message, inflated,
                                                Installation().maxChunkBytes);
  if (chunk.outcome == DecodedChunk::Outcome::TooLarge) return refusals.Report(senderNickname, ChunkRefusal::TooLarge);
  if (chunk.outcome == DecodedChunk::Outcome::Chunk) DeliverChunkText(chunk.text);
}

void SilcDataTransfer::OnMemberGone(silc::ByteView clientId) { partials.ForgetSender(clientId); }

void SilcDataTransfer::ExpireAssemblies() {
  if (partials.Assemblies() != 0) partials.Expire(std::chrono::steady_clock::now());
}

}  // namespace Kestrova
