// SPDX-License-Identifier: Apache-2.0
// Senders' public keys, asked for with GETKEY and kept by client ID, and the check of signed messages against
// them. Messages wait for the key in arrival order, as they wait for a sender's nickname.
#include <algorithm>

#include "silc/client/EngineState.h"
#include "silc/client/MessageSigning.h"
#include "silc/wire/Names.h"

namespace silc::client {

bool EngineState::FetchKey(const Bytes& id) {
  if (fetchingKeys_.contains(id)) return true;
  auto known = senderKeys_.find(id);
  if (known != senderKeys_.end() && (known->second.key || now_ < known->second.expires)) return false;
  auto clientId = wire::Id::Make(wire::IdType::Client, id);
  if (!clientId) {
    KeyFetched(id, std::nullopt);
    return false;
  }
  const Bytes payload = wire::EncodeIdPayload(*clientId);
  const wire::Argument args[] = {{1, payload}};
  if (SendCommand(wire::CommandId::Getkey, 0, args, Purpose::GetKey, {id}) == 0) {
    KeyFetched(id, std::nullopt);
    return false;
  }
  fetchingKeys_.insert(id);
  return true;
}

// GETKEY reply: (2) the ID asked for, (3) its Public Key Payload, absent when the server holds no key. A reply
// that is not a plain OK, names another ID or holds a key that does not parse leaves the sender without a key.
void EngineState::OnGetKeyReply(const wire::CommandPayload& reply, const wire::CommandStatus& status,
                                const PendingCommand& pending) {
  if (pending.ids.empty()) return;
  const Bytes& asked = pending.ids.front();
  std::optional<keys::PublicKey> key;
  auto idArg = reply.arguments.Get(2);
  auto keyArg = reply.arguments.Get(3);
  auto id = idArg ? wire::DecodeIdPayload(*idArg) : Result<wire::Id>(Error{"no ID"});
  const bool forAsked = id && id->Type() == wire::IdType::Client && std::ranges::equal(id->Raw(), asked);
  if (status.status == static_cast<std::uint8_t>(wire::StatusCode::Ok) && forAsked && keyArg) {
    auto payload = wire::DecodePublicKeyPayload(*keyArg);
    auto parsed = payload && payload->type == wire::kSilcPublicKey ? keys::PublicKey::FromBlob(payload->key)
                                                                    : Result<keys::PublicKey>(Error{"no SILC key"});
    if (parsed) key = std::move(*parsed);
    else Say(MessageType::Warning, "unusable public key in a GETKEY reply: " + parsed.ErrorText());
  }
  KeyFetched(asked, std::move(key));
  Resolved({});
}

void EngineState::KeyFetched(const Bytes& id, std::optional<keys::PublicKey> key) {
  fetchingKeys_.erase(id);
  // Forgetting is safe: a key forgotten is only asked for once more.
  if (senderKeys_.size() >= Entries::kMaxClients) senderKeys_.clear();
  SenderKey& entry = senderKeys_[id];
  entry.fingerprint = key ? key->Fingerprint() : Bytes{};
  entry.expires = key ? TimePoint::max() : now_ + kNoKeyRetry;
  entry.key = std::move(key);
}

SignatureCheck EngineState::CheckSignature(ByteView senderId, const wire::MessageSignature* signature) const {
  if (signature == nullptr) return {};
  auto known = senderKeys_.find(senderId);
  if (known == senderKeys_.end() || !known->second.key) return {SignatureStatus::NoKey, {}, {}};
  const keys::PublicKey& key = *known->second.key;
  if (VerifyMessage(key, *signature) != SignatureStatus::Verified) return {SignatureStatus::Failed, {}, {}};
  return {SignatureStatus::Verified, key.Blob(), known->second.fingerprint};
}

}  // namespace silc::client
