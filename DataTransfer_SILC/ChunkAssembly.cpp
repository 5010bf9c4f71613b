// Data messages from other instances: whole chunk messages, and fragments put together into them.
#include "DataTransfer_SILC/ChunkAssembly.h"

#include "DataTransfer_SILC/ChunkMessage.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"

namespace Kestrova {
namespace {

// The chunk text of a data message, whole or the last fragment of one; the assembled entity is gone by the time
// the text is parsed, so that a large chunk is not held once more during its delivery.
std::optional<std::string> ChunkTextOf(silc::client::PartialAssembler& partials, silc::ByteView senderId,
                                       silc::ByteView message) {
  using Outcome = silc::client::PartialAssembler::Outcome;
  const auto added = partials.Add(senderId, message, std::chrono::steady_clock::now());
  if (added.outcome == Outcome::NotFragment) return DecodeChunkMessage(message);
  if (added.outcome == Outcome::Complete) return DecodeChunkMessage(added.entity);
  return std::nullopt;
}

}  // namespace

silc::client::AssemblyLimits ChunkAssemblyLimits(std::size_t largestChunk) {
  return {largestChunk, kChunkAssembliesPerSender, kChunkAssembliesPerSender * largestChunk, kChunkFragmentTimeout};
}

// A chunk is delivered when its last missing fragment arrives, like any other message at its arrival: a whole
// message that a sender sent while its chunk was still on the way is not held back for it.
void SilcDataTransfer::HandleDataMessage(silc::ByteView senderId, silc::ByteView message) {
  if (const auto text = ChunkTextOf(partials, senderId, message)) DeliverChunkText(*text);
}

void SilcDataTransfer::OnMemberGone(silc::ByteView clientId) { partials.ForgetSender(clientId); }

void SilcDataTransfer::ExpireAssemblies() {
  if (partials.Assemblies() != 0) partials.Expire(std::chrono::steady_clock::now());
}

}  // namespace Kestrova
