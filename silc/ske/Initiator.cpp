// SPDX-License-Identifier: Apache-2.0
#include "silc/ske/Initiator.h"

#include "silc/core/Random.h"
#include "silc/ske/KeyDerivation.h"
#include "silc/ske/Version.h"

namespace silc::ske {

Initiator::Initiator(InitiatorConfig config) : config_(std::move(config)) {}

Machine::Flow Initiator::RunState() {
  switch (state_) {
    case State::SendStart: return SendStart();
    case State::AwaitStartReply: return AwaitStartReply();
    case State::SendKe1: return SendKe1();
    case State::AwaitKe2: return AwaitKe2();
    case State::AwaitVerdict: return AwaitVerdict();
    case State::CheckKe2: return CheckKe2();
    case State::AwaitSuccess: return AwaitSuccess();
    case State::Done: return Flow::Done;
  }
  return Flow::Fail;
}

Machine::Flow Initiator::SendStart() {
  if (!config_.keyPair) return Fail(SkeStatus::Error, "no key pair to authenticate with", false);
  StartPayload start;
  start.flags = static_cast<std::uint8_t>(flags::kMutual | (config_.pfs ? flags::kPfs : 0));
  start.cookie = cookie_ = RandomBytes(kCookieLength);
  start.version = config_.version;
  start.groups = config_.proposal.groups;
  start.pkcs = config_.proposal.pkcs;
  start.ciphers = config_.proposal.ciphers;
  start.hashes = config_.proposal.hashes;
  start.hmacs = config_.proposal.hmacs;
  start.compression = "none";
  session_.initiatorStart = EncodeStartPayload(start);
  state_ = State::AwaitStartReply;
  return Send(PacketType::KeyExchange, session_.initiatorStart);
}

Machine::Flow Initiator::AwaitStartReply() {
  ByteView data;
  if (Flow flow = Expect(PacketType::KeyExchange, data); flow != Flow::GoOn) return flow;
  StartPayload reply;
  if (auto error = DecodeStartPayload(data, reply)) return Fail(*error);
  if (reply.cookie != cookie_) return Fail(SkeStatus::InvalidCookie, "the responder changed the cookie");
  if (!ParseVersion(reply.version))
    return Fail(SkeStatus::BadVersion, "unusable responder version \"" + reply.version + "\"");
  if (auto error = AcceptChoice(reply, config_.proposal, choice_)) return Fail(*error);
  if (!reply.compression.empty() && reply.compression != "none")
    return Fail(SkeStatus::Error, "the responder chose compression \"" + reply.compression + "\"");
  if (reply.flags & flags::kIvIncluded)
    return Fail(SkeStatus::Error, "the responder asks for IVs inside packets, which this connection does not use");
  session_.flags = reply.flags;
  session_.group = choice_.group;
  session_.peerVersion = reply.version;
  state_ = State::SendKe1;
  return Flow::GoOn;
}

Machine::Flow Initiator::SendKe1() {
  auto dh = DhKey::Generate(*DhGroup::ByName(choice_.group));
  if (!dh) return Fail(SkeStatus::Error, dh.ErrorText());
  dh_ = std::move(*dh);
  KePayload ke1;
  ke1.publicKey = config_.keyPair->Public().Blob();
  ke1.publicData = dh_->PublicValue();
  Hash hash = *Hash::ByName(choice_.hash);
  auto signature = config_.keyPair->Sign(InitiatorHash(hash, session_.initiatorStart, ke1.publicKey, ke1.publicData));
  if (!signature) return Fail(SkeStatus::SignatureError, signature.ErrorText());
  ke1.signature = std::move(*signature);
  state_ = State::AwaitKe2;
  return Send(PacketType::KeyExchange1, EncodeKePayload(ke1));
}

Machine::Flow Initiator::AwaitKe2() {
  ByteView data;
  if (Flow flow = Expect(PacketType::KeyExchange2, data); flow != Flow::GoOn) return flow;
  if (auto error = DecodeKePayload(data, true, ke2_)) return Fail(*error);
  if (auto error = PeerKey(ke2_, "the responder's", session_)) return Fail(*error);
  AskVerdict(config_.verifyPeerKey, *session_.peerKey);
  state_ = State::AwaitVerdict;
  return Flow::GoOn;
}

Machine::Flow Initiator::AwaitVerdict() {
  if (Flow flow = AwaitAcceptance("the responder's"); flow != Flow::GoOn) return flow;
  state_ = State::CheckKe2;
  return Flow::GoOn;
}

Machine::Flow Initiator::CheckKe2() {
  auto secret = dh_->SharedSecret(ke2_.publicData);
  if (!secret) return Fail(SkeStatus::BadPayload, secret.ErrorText());
  Hash hash = *Hash::ByName(choice_.hash);
  session_.exchangeHash = ExchangeHash(hash, session_.initiatorStart, ke2_.publicKey, config_.keyPair->Public().Blob(),
                                       dh_->PublicValue(), ke2_.publicData, *secret);
  if (!session_.peerKey->Verify(session_.exchangeHash, ke2_.signature))
    return Fail(SkeStatus::IncorrectSignature, "the responder's signature does not verify");
  session_.keys = ExchangeKeyMaterial(hash, *secret, session_.exchangeHash, *CipherKeyLength(choice_.cipher),
                                      choice_.cipher, choice_.hmac);
  state_ = State::AwaitSuccess;
  return Send(PacketType::Success, SuccessPayload());
}

Machine::Flow Initiator::AwaitSuccess() {
  ByteView data;
  if (Flow flow = Expect(PacketType::Success, data); flow != Flow::GoOn) return flow;
  if (!IsSuccessPayload(data)) return Fail(SkeStatus::BadPayload, "malformed SUCCESS from the responder");
  Install(Effect::Kind::InstallSendKeys, session_.keys.InitiatorSends());
  Install(Effect::Kind::InstallReceiveKeys, session_.keys.ResponderSends());
  state_ = State::Done;
  return Flow::Done;
}

}  // namespace silc::ske
