// SPDX-License-Identifier: Apache-2.0
// Sending a chunk on the joined channel: one data message when it fits, message/partial fragments when not.
#include <string>

#include "DataTransfer_SILC/ChunkMessage.h"
#include "DataTransfer_SILC/ChunkText.h"
#include "DataTransfer_SILC/Output.h"
#include "DataTransfer_SILC/Settings.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/client/Client.h"
#include "xml/XmlNesting.h"

namespace Kestrova {

void SilcDataTransfer::Send(KIXMLNode1* node) {
  if (client == nullptr || connection == nullptr || joinedChannel == nullptr || stopped || node == nullptr) return;
  if (!ChannelIsPrivateEnough()) return;
  const std::optional<std::string> written = OutgoingChunkText(node, Placeholders());
  if (!written) {
    // A host's own implementation of the node interface: its text cannot be known without trusting it.
    WriteLine(stderr, {"MyBot: Chunk not sent: the node is not one of this library's XML nodes"});
    return;
  }
  const std::string& text = *written;
  if (!WithinNestingLimit(text)) {
    // Every receiver refuses such text unread: it is not sent, and the sender is told.
    WriteLine(stderr, {"MyBot: Chunk not sent: it nests elements deeper than the ", std::to_string(kMaxXmlNesting),
                       " levels a receiver reads"});
    return;
  }
  silc::Bytes message = EncodeChunkMessage(text);
  const std::size_t largest = Installation().maxChunkBytes;
  if (message.size() > largest) {
    WriteLine(stderr, {"MyBot: Chunk not sent: its message of ", std::to_string(message.size()),
                       " bytes exceeds the largest chunk of ", std::to_string(largest),
                       " bytes; KSS_SILC_MAX_CHUNK sets that limit"});
    return;
  }
  const std::uint16_t flags = sign == "yes" ? kDataFlag | kSignedFlag : kDataFlag;
  client->SendChannelEntity(connection, joinedChannel, flags, std::move(message));
}

}  // namespace Kestrova
