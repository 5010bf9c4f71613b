// SPDX-License-Identifier: Apache-2.0
#include "silc/ske/Responder.h"

#include "silc/ske/KeyDerivation.h"
#include "silc/ske/Version.h"

namespace silc::ske {

Responder::Responder(ResponderConfig config) : config_(std::move(config)) {}

Machine::Flow Responder::RunState() {
  switch (state_) {
    case State::AwaitStart: return AwaitStart();
    case State::AwaitKe1: return AwaitKe1();
    case State::AwaitVerdict: return AwaitVerdict();
    case State::AnswerKe1: return AnswerKe1();
    case State::AwaitSuccess: return AwaitSuccess();
    case State::Done: return Flow::Done;
  }
  return Flow::Fail;
}

Machine::Flow Responder::AwaitStart() {
  ByteView data;
  if (Flow flow = Expect(PacketType::KeyExchange, data); flow != Flow::GoOn) return flow;
  if (!config_.keyPair) return Fail(SkeStatus::Error, "no key pair to sign the exchange with");
  StartPayload offer;
  if (auto error = DecodeStartPayload(data, offer)) return Fail(*error);
  if (!ParseVersion(offer.version))
    return Fail(SkeStatus::BadVersion, "unusable initiator version \"" + offer.version + "\"");
  if (auto error = ChooseAlgorithms(offer, config_.supported, choice_)) return Fail(*error);

  StartPayload reply;
  reply.flags =
      static_cast<std::uint8_t>((offer.flags | flags::kMutual | (config_.pfs ? flags::kPfs : 0)) & ~flags::kIvIncluded);
  reply.cookie = offer.cookie;
  reply.version = config_.version;
  reply.groups = choice_.group;
  reply.pkcs = choice_.pkcs;
  reply.ciphers = choice_.cipher;
  reply.hashes = choice_.hash;
  reply.hmacs = choice_.hmac;
  session_.initiatorStart.assign(data.begin(), data.end());
  session_.flags = reply.flags;
  session_.group = choice_.group;
  session_.peerVersion = offer.version;
  state_ = State::AwaitKe1;
  return Send(PacketType::KeyExchange, EncodeStartPayload(reply));
}

Machine::Flow Responder::AwaitKe1() {
  ByteView data;
  if (Flow flow = Expect(PacketType::KeyExchange1, data); flow != Flow::GoOn) return flow;
  if (auto error = DecodeKePayload(data, (session_.flags & flags::kMutual) != 0, ke1_)) return Fail(*error);
  if (auto error = PeerKey(ke1_, "the initiator's", session_)) return Fail(*error);
  AskVerdict(config_.verifyPeerKey, *session_.peerKey);
  state_ = State::AwaitVerdict;
  return Flow::GoOn;
}

Machine::Flow Responder::AwaitVerdict() {
  if (Flow flow = AwaitAcceptance("the initiator's"); flow != Flow::GoOn) return flow;
  state_ = State::AnswerKe1;
  return Flow::GoOn;
}

Machine::Flow Responder::AnswerKe1() {
  Hash hash = *Hash::ByName(choice_.hash);
  Bytes hashI = InitiatorHash(hash, session_.initiatorStart, ke1_.publicKey, ke1_.publicData);
  if (!session_.peerKey->Verify(hashI, ke1_.signature))
    return Fail(SkeStatus::IncorrectSignature, "the initiator's signature does not verify");
  auto dh = DhKey::Generate(*DhGroup::ByName(choice_.group));
  if (!dh) return Fail(SkeStatus::Error, dh.ErrorText());
  auto secret = dh->SharedSecret(ke1_.publicData);
  if (!secret) return Fail(SkeStatus::BadPayload, secret.ErrorText());
  secret_ = std::move(*secret);

  KePayload ke2;
  ke2.publicKey = config_.keyPair->Public().Blob();
  ke2.publicData = dh->PublicValue();
  session_.exchangeHash = ExchangeHash(hash, session_.initiatorStart, ke2.publicKey, ke1_.publicKey, ke1_.publicData,
                                       ke2.publicData, secret_);
  auto signature = config_.keyPair->Sign(session_.exchangeHash);
  if (!signature) return Fail(SkeStatus::SignatureError, signature.ErrorText());
  ke2.signature = std::move(*signature);
  state_ = State::AwaitSuccess;
  return Send(PacketType::KeyExchange2, EncodeKePayload(ke2));
}

Machine::Flow Responder::AwaitSuccess() {
  ByteView data;
  if (Flow flow = Expect(PacketType::Success, data); flow != Flow::GoOn) return flow;
  if (!IsSuccessPayload(data)) return Fail(SkeStatus::BadPayload, "malformed SUCCESS from the initiator");
  session_.keys = ExchangeKeyMaterial(*Hash::ByName(choice_.hash), secret_, session_.exchangeHash,
                                      *CipherKeyLength(choice_.cipher), choice_.cipher, choice_.hmac);
  Send(PacketType::Success, SuccessPayload());
  Install(Effect::Kind::InstallSendKeys, session_.keys.ResponderSends());
  Install(Effect::Kind::InstallReceiveKeys, session_.keys.InitiatorSends());
  state_ = State::Done;
  return Flow::Done;
}

}  // namespace silc::ske
