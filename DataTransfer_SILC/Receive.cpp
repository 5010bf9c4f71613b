// SPDX-License-Identifier: Apache-2.0
// Channel messages from other instances: chat lines echoed, chunks handed to their subscribers.
#include <cstring>
#include <string>
#include <vector>

#include "DataTransfer_SILC/ChunkMessage.h"
#include "DataTransfer_SILC/ChunkText.h"
#include "DataTransfer_SILC/Output.h"
#include "DataTransfer_SILC/Settings.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/client/Client.h"
#include "xml/XmlNode.h"
#include "xml/XmlText.h"

namespace Kestrova {

bool SilcDataTransfer::AdmitChunk(std::string_view senderNickname, std::uint16_t flags,
                                  const silc::client::SignatureCheck& signature) {
  const auto refusal = JudgeChunk(trustedKeys ? &*trustedKeys : nullptr, (flags & kSignedFlag) != 0, signature);
  if (refusal) refusals.Report(senderNickname, *refusal);
  return !refusal;
}

// The text of a chunk is read where it lies, in the message or the entity its fragments made.
void SilcDataTransfer::HandleMessage(std::string_view senderNickname, std::uint16_t flags, silc::ByteView message,
                                     const silc::client::SignatureCheck& signature) {
  if (flags & kDataFlag) {
    std::string inflated;
    const DecodedChunk chunk = DecodeChunkMessage(message, inflated, Installation().maxChunkBytes);
    if (chunk.outcome == DecodedChunk::Outcome::TooLarge) return refusals.Report(senderNickname, ChunkRefusal::TooLarge);
    if (chunk.outcome == DecodedChunk::Outcome::Chunk) DeliverChunkText(chunk.text);
  } else if (flags & kSignedFlag) {
    HandleSignedLine(senderNickname, silc::AsText(message), signature);
  } else {
    WriteChatLine("", senderNickname, silc::AsText(message));
  }
}

// "[SIGNED]" only for a signature that verifies; any other signed line is shown as unsigned, with why.
void SilcDataTransfer::HandleSignedLine(std::string_view nickname, std::string_view text,
                                        const silc::client::SignatureCheck& signature) {
  using silc::client::SignatureStatus;
  if (signature.status == SignatureStatus::Verified) return WriteChatLine("[SIGNED] ", nickname, text);
  const std::string shown = ShownNickname(nickname);
  if (signature.status == SignatureStatus::Failed)
    WriteLine(stderr, {"MyBot: signature of ", shown, "'s message does not verify"});
  else
    WriteLine(stderr, {"MyBot: no key for ", shown, "'s signed message"});
  WriteChatLine("", nickname, text);
}

void SilcDataTransfer::DeliverChunkText(std::string_view text) {
  XmlDocumentPtr document = MakeXml<TiXmlDocument>();
  if (!ReadXml(text.data(), text.size(), *document)) return;
  TiXmlElement* chunk = document->RootElement();
  if (chunk == nullptr || std::strcmp(chunk->Value(), "chunk") != 0 || chunk->Attribute("id") == nullptr) return;
  KIXMLNode1* node = NodeFace(chunk);
  SubstitutePlaceholders(node, Placeholders().arrival);
  KUID id{};
  if (ParseKUID(chunk->Attribute("id"), id) != KUID_OK) return;
  DeliverTo(id, node);
}

const PlaceholderMaps& SilcDataTransfer::Placeholders() {
  if (!placeholders || placeholders->ownClientId != ownClientId) placeholders.emplace(ownClientId);
  return *placeholders;
}

// Receivers are taken from the table before the first call; each is called only while its subscription still
// stands, so a Stop during the delivery ends it and a subscription made during it waits for the next chunk.
void SilcDataTransfer::DeliverTo(const KUID& id, KIXMLNode1* chunk) {
  std::vector<KIChunkReceiver*> receivers;
  const auto [first, last] = subscribers.equal_range(id);
  for (auto it = first; it != last; ++it) receivers.push_back(it->second);
  for (KIChunkReceiver* receiver : receivers) {
    if (IsSubscribed(id, receiver)) receiver->ReceiveChunk(chunk);
  }
}

bool SilcDataTransfer::IsSubscribed(const KUID& id, KIChunkReceiver* receiver) const {
  const auto [first, last] = subscribers.equal_range(id);
  for (auto it = first; it != last; ++it) {
    if (it->second == receiver) return true;
  }
  return false;
}

}  // namespace Kestrova
