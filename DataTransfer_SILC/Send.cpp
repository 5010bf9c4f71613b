// Sending a chunk on the joined channel: one data message per chunk, never cut.
#include <string>

#include "DataTransfer_SILC/ChunkMessage.h"
#include "DataTransfer_SILC/ChunkText.h"
#include "DataTransfer_SILC/Output.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/client/Client.h"
#include "silc/core/Cipher.h"
#include "silc/wire/ChannelMessage.h"
#include "silc/wire/Ids.h"
#include "xml/XmlNesting.h"

namespace Kestrova {
namespace {

// The most data one channel message on `channel` can carry from this client, or nullopt when it is not known.
std::optional<std::size_t> ChannelMessageLimit(const silc::client::Connection& conn,
                                               const silc::client::ChannelEntry& channel) {
  const auto keyLength = silc::Cipher::KeyLength(channel.cipher);
  const auto sender = silc::wire::ClientId::FromRaw(conn.LocalId());
  const auto target = silc::wire::ChannelId::FromRaw(channel.id);
  if (!keyLength || !sender || !target) return std::nullopt;
  const silc::Bytes anyKey(*keyLength, 0);
  const auto key = silc::wire::ChannelKey::Create(channel.cipher, anyKey, channel.hmac);
  if (!key) return std::nullopt;
  return key->MaxData(*sender, *target);
}

}  // namespace

void SilcDataTransfer::Send(KIXMLNode1* node) {
  if (client == nullptr || connection == nullptr || joinedChannel == nullptr || stopped || node == nullptr) return;
  if (!ChannelIsPrivateEnough()) return;
  const std::string text = OutgoingChunkText(node, ownClientId);
  if (!WithinNestingLimit(text)) {
    // Every receiver refuses such text unread: it is not sent, and the sender is told.
    WriteLine(stderr, {"MyBot: Chunk not sent: it nests elements deeper than the ", std::to_string(kMaxXmlNesting),
                       " levels a receiver reads"});
    return;
  }
  const silc::Bytes message = EncodeChunkMessage(text);
  const std::uint16_t flags = sign == "yes" ? kDataFlag | kSignedFlag : kDataFlag;
  if (client->SendChannelMessage(connection, joinedChannel, flags, message)) return;
  const auto limit = ChannelMessageLimit(*connection, *joinedChannel);
  if (limit && message.size() > *limit) {
    WriteLine(stderr, {"MyBot: Chunk not sent: its message of ", std::to_string(message.size()),
                       " bytes exceeds the ", std::to_string(*limit), " bytes one channel message can carry"});
  }
}

}  // namespace Kestrova
