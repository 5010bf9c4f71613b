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

// Without reconnection a chunk goes only on the joined channel; with it, chunks also wait while the session is
// away, up to the bound of what may wait.
void SilcDataTransfer::Send(KIXMLNode1* node) {
  if (!session || stopped || node == nullptr) return;
  if (!reconnect && joinedChannel == nullptr) return;
  if (privateChannel && !session->Private()) return;  // no private key: nothing is sent, as said at the join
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
  const std::size_t size = message.size();
  if (session->Send(flags, std::move(message)) == silc::client::ChannelSession::SendOutcome::QueueFull)
    WriteLine(stderr, {"MyBot: Chunk not sent: its ", std::to_string(size), " bytes would pass the ",
                       std::to_string(Installation().maxQueueBytes),
                       " bytes that may wait for the connection to come back; KSS_SILC_MAX_QUEUE sets that limit"});
}

}  // namespace Kestrova
