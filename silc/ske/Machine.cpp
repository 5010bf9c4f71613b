// SPDX-License-Identifier: Apache-2.0
#include "silc/ske/Machine.h"

namespace silc::ske {

Bytes SuccessPayload() { return Bytes(4, 0); }

bool IsSuccessPayload(ByteView payload) {
  return payload.size() == 4 && !(payload[0] | payload[1] | payload[2] | payload[3]);
}

Bytes FailurePayload(SkeStatus status) {
  Bytes out;
  ByteWriter(out).U32(WireStatus(status));
  return out;
}

Step Machine::Receive(std::uint8_t type, ByteView payload) {
  if (over_)
    return MakeStep(Flow::Fail,
                    {SkeStatus::Error, "packet type " + std::to_string(type) + " after the exchange ended"});
  input_ = Input{type, payload};
  Flow flow = RunStates();
  bool unread = input_.has_value();
  input_.reset();  // the payload belongs to the caller and is gone after this call
  if (unread && !over_)
    flow = Fail(SkeStatus::Error, "packet type " + std::to_string(type) + " arrived while none was expected");
  return MakeStep(flow, error_);
}

Step Machine::Run() {
  if (over_) return MakeStep(failed_ ? Flow::Fail : Flow::Done, error_);
  return MakeStep(RunStates(), error_);
}

Machine::Flow Machine::RunStates() {
  Flow flow;
  do flow = RunState();
  while (flow == Flow::GoOn);
  if (flow == Flow::Done) over_ = true;
  return flow;
}

Step Machine::MakeStep(Flow flow, SkeError error) {
  Step step;
  step.effects = std::move(effects_);
  effects_.clear();
  step.next = flow == Flow::Wait ? Step::Next::Wait : flow == Flow::Done ? Step::Next::Done : Step::Next::Failed;
  step.error = std::move(error);
  return step;
}

Machine::Flow Machine::Expect(PacketType type, ByteView& payload) {
  if (!input_) return Flow::Wait;
  Input input = *input_;
  input_.reset();
  if (input.type == static_cast<std::uint8_t>(type)) {
    payload = input.payload;
    return Flow::GoOn;
  }
  if (input.type == static_cast<std::uint8_t>(PacketType::Failure)) {
    ByteReader reader(input.payload);
    std::uint32_t status = static_cast<std::uint32_t>(SkeStatus::Error);
    reader.U32(status);
    SkeStatus peer = StatusFromWire(status);
    return Fail(peer, "the peer reported failure: " + std::string(SkeStatusText(peer)), false);
  }
  return Fail(SkeStatus::Error, "unexpected packet type " + std::to_string(input.type), true);
}

Machine::Flow Machine::Send(PacketType type, Bytes payload, bool longPad) {
  effects_.push_back({Effect::Kind::Send, Packet{type, std::move(payload), longPad}, {}});
  return Flow::GoOn;
}

void Machine::Install(Effect::Kind kind, const DirectionKeys& keys) { effects_.push_back({kind, {}, keys}); }

Machine::Flow Machine::Fail(SkeStatus status, std::string reason, bool tellPeer) {
  if (tellPeer) Send(PacketType::Failure, FailurePayload(status));
  error_ = {status, std::move(reason)};
  over_ = failed_ = true;
  return Flow::Fail;
}

void Machine::AskVerdict(const VerifyPeerKey& verify, const keys::PublicKey& key) {
  verdict_->reset();
  if (!verify) {
    *verdict_ = true;
    return;
  }
  // The completion may outlive this machine; it only touches the shared verdict.
  std::weak_ptr<std::optional<bool>> slot = verdict_;
  verify(key, [slot](bool accepted) {
    if (auto verdict = slot.lock(); verdict && !verdict->has_value()) *verdict = accepted;
  });
}

Machine::Flow Machine::AwaitAcceptance(const char* whose) {
  std::optional<bool> verdict = Verdict();
  if (!verdict) return Flow::Wait;
  if (!*verdict) return Fail(SkeStatus::UnsupportedPublicKey, std::string(whose) + " public key was not accepted");
  return Flow::GoOn;
}

std::optional<SkeError> Machine::PeerKey(const KePayload& payload, const char* whose, Session& session) {
  if (payload.publicKey.empty())
    return SkeError{SkeStatus::PublicKeyNotProvided, std::string(whose) + " public key is missing"};
  if (payload.publicKeyType != wire::kSilcPublicKey)
    return SkeError{SkeStatus::UnsupportedPublicKey, std::string(whose) + " public key is not a SILC key"};
  auto key = keys::PublicKey::FromBlob(payload.publicKey);
  if (!key) return SkeError{SkeStatus::UnsupportedPublicKey, std::string(whose) + " public key: " + key.ErrorText()};
  session.peerKey = std::move(*key);
  return std::nullopt;
}

}  // namespace silc::ske
