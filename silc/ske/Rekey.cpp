// SPDX-License-Identifier: Apache-2.0
#include "silc/ske/Rekey.h"

#include "silc/ske/Algorithms.h"
#include "silc/ske/KeyDerivation.h"
#include "silc/ske/StartPayload.h"

namespace silc::ske {
namespace {

KeyMaterial FromD(const KeyMaterial& current, ByteView d) {
  Hash hash = *Hash::ByName(current.hash);
  KeyMaterial next = ProcessKeyMaterial(hash, d, current.sendKey.size(), current.cipher, current.hmac);
  next.ctrNonce = RekeyCtrNonce(hash, next.sendIv);
  next.receiveCtrNonce = RekeyCtrNonce(hash, next.receiveIv);
  return next;
}

bool UsesPfs(const Session& session) { return (session.flags & flags::kPfs) != 0; }

std::optional<SkeError> Usable(const Session& session) {
  if (!Hash::ByName(session.keys.hash) || !CipherKeyLength(session.keys.cipher))
    return SkeError{SkeStatus::Error, "there are no session keys to renew"};
  if (UsesPfs(session) && !DhGroup::ByName(session.group))
    return SkeError{SkeStatus::UnsupportedGroup, "no Diffie-Hellman group for the re-key"};
  return std::nullopt;
}

}  // namespace

KeyMaterial RekeyMaterial(const KeyMaterial& current) { return FromD(current, current.sendKey); }

KeyMaterial RekeyMaterialFromSecret(const KeyMaterial& current, ByteView secret) { return FromD(current, secret); }

void RekeyMachine::SwitchSending(KeyMaterial next) {
  next_ = std::move(next);
  Send(PacketType::RekeyDone, {});
  Install(Effect::Kind::InstallSendKeys, started_ ? next_.InitiatorSends() : next_.ResponderSends());
}

Machine::Flow RekeyMachine::AwaitDone() {
  ByteView data;
  if (Flow flow = Expect(PacketType::RekeyDone, data); flow != Flow::GoOn) return flow;
  Install(Effect::Kind::InstallReceiveKeys, started_ ? next_.ResponderSends() : next_.InitiatorSends());
  return Flow::Done;
}

Machine::Flow RekeyInitiator::RunState() {
  switch (state_) {
    case State::SendRekey: return SendRekey();
    case State::AwaitKe2: return AwaitKe2();
    case State::AwaitDone: return AwaitDone();
  }
  return Flow::Fail;
}

Machine::Flow RekeyInitiator::SendRekey() {
  if (auto error = Usable(current_)) return Fail(*error, false);
  Send(PacketType::Rekey, {});
  if (!UsesPfs(current_)) {
    SwitchSending(RekeyMaterial(current_.keys));
    state_ = State::AwaitDone;
    return Flow::GoOn;
  }
  auto dh = DhKey::Generate(*DhGroup::ByName(current_.group));
  if (!dh) return Fail(SkeStatus::Error, dh.ErrorText());
  dh_ = std::move(*dh);
  KePayload ke1;
  ke1.publicData = dh_->PublicValue();
  state_ = State::AwaitKe2;
  return Send(PacketType::KeyExchange1, EncodeKePayload(ke1));
}

Machine::Flow RekeyInitiator::AwaitKe2() {
  ByteView data;
  if (Flow flow = Expect(PacketType::KeyExchange2, data); flow != Flow::GoOn) return flow;
  KePayload ke2;
  if (auto error = DecodeKePayload(data, false, ke2)) return Fail(*error);
  auto secret = dh_->SharedSecret(ke2.publicData);
  if (!secret) return Fail(SkeStatus::BadPayload, secret.ErrorText());
  if (!ke2.signature.empty()) {
    // The responder signs when it has a key: check it against the key it proved in the first exchange.
    Hash hash = *Hash::ByName(current_.keys.hash);
    Bytes exchangeHash = ExchangeHash(hash, {}, ke2.publicKey, {}, dh_->PublicValue(), ke2.publicData, *secret);
    bool sameKey = current_.peerKey && (ke2.publicKey.empty() || ke2.publicKey == current_.peerKey->Blob());
    if (!sameKey || !current_.peerKey->Verify(exchangeHash, ke2.signature))
      return Fail(SkeStatus::IncorrectSignature, "the re-key signature does not verify");
  }
  SwitchSending(RekeyMaterialFromSecret(current_.keys, *secret));
  state_ = State::AwaitDone;
  return Flow::GoOn;
}

Machine::Flow RekeyResponder::RunState() {
  switch (state_) {
    case State::AwaitRekey: return AwaitRekey();
    case State::AwaitKe1: return AwaitKe1();
    case State::AwaitDone: return AwaitDone();
  }
  return Flow::Fail;
}

Machine::Flow RekeyResponder::AwaitRekey() {
  ByteView data;
  if (Flow flow = Expect(PacketType::Rekey, data); flow != Flow::GoOn) return flow;
  if (auto error = Usable(current_)) return Fail(*error);
  if (UsesPfs(current_)) {
    state_ = State::AwaitKe1;
    return Flow::GoOn;
  }
  SwitchSending(RekeyMaterial(current_.keys));
  state_ = State::AwaitDone;
  return Flow::GoOn;
}

Machine::Flow RekeyResponder::AwaitKe1() {
  ByteView data;
  if (Flow flow = Expect(PacketType::KeyExchange1, data); flow != Flow::GoOn) return flow;
  KePayload ke1;
  if (auto error = DecodeKePayload(data, false, ke1)) return Fail(*error);
  auto dh = DhKey::Generate(*DhGroup::ByName(current_.group));
  if (!dh) return Fail(SkeStatus::Error, dh.ErrorText());
  auto secret = dh->SharedSecret(ke1.publicData);
  if (!secret) return Fail(SkeStatus::BadPayload, secret.ErrorText());
  KePayload ke2;
  ke2.publicData = dh->PublicValue();
  if (ownKey_) {
    ke2.publicKey = ownKey_->Public().Blob();
    Hash hash = *Hash::ByName(current_.keys.hash);
    auto signature =
        ownKey_->Sign(ExchangeHash(hash, {}, ke2.publicKey, ke1.publicKey, ke1.publicData, ke2.publicData, *secret));
    if (!signature) return Fail(SkeStatus::SignatureError, signature.ErrorText());
    ke2.signature = std::move(*signature);
  }
  Send(PacketType::KeyExchange2, EncodeKePayload(ke2));
  SwitchSending(RekeyMaterialFromSecret(current_.keys, *secret));
  state_ = State::AwaitDone;
  return Flow::GoOn;
}

}  // namespace silc::ske
