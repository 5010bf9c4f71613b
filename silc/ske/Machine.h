// SPDX-License-Identifier: Apache-2.0
// The common frame of the exchange state machines: one function per state, each saying whether to go on, wait
// for input or fail; the frame collects their effects into a Step.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "silc/core/Bytes.h"
#include "silc/ske/KePayload.h"
#include "silc/ske/Session.h"
#include "silc/ske/Step.h"

namespace silc::ske {

class Machine {
 public:
  virtual ~Machine() = default;

  // The next packet of the exchange from the peer (type and payload as the packet layer delivered them).
  Step Receive(std::uint8_t type, ByteView payload);
  // Continues after an application's key verdict that arrived after the question had returned.
  Step Resume() { return Run(); }

  bool Finished() const { return over_ && !failed_; }

 protected:
  enum class Flow { GoOn, Wait, Done, Fail };

  // Runs the current state; the derived class dispatches on its own state.
  virtual Flow RunState() = 0;

  // For a state that waits for one packet type: GoOn with the payload when it came, Wait when nothing came yet,
  // Fail on the peer's FAILURE or any other packet.
  Flow Expect(PacketType type, ByteView& payload);
  // True when a packet of this type is waiting, for states that accept more than one type.
  bool Pending(PacketType type) const { return input_ && input_->type == static_cast<std::uint8_t>(type); }

  Flow Send(PacketType type, Bytes payload, bool longPad = false);
  void Install(Effect::Kind kind, const DirectionKeys& keys);
  // Fails the exchange; sends FAILURE with the status unless tellPeer is false.
  Flow Fail(SkeStatus status, std::string reason, bool tellPeer = true);
  Flow Fail(SkeError error, bool tellPeer = true) { return Fail(error.status, std::move(error.reason), tellPeer); }

  // Asks the verifier (accepting at once when there is none); Verdict() then tells whether it answered yet.
  void AskVerdict(const VerifyPeerKey& verify, const keys::PublicKey& key);
  std::optional<bool> Verdict() const { return *verdict_; }
  // For the state after AskVerdict: Wait until answered, GoOn when accepted, Fail when refused.
  Flow AwaitAcceptance(const char* whose);

  // Takes the peer's key out of its KE payload: it must be present and a valid SILC public key.
  std::optional<SkeError> PeerKey(const KePayload& payload, const char* whose, Session& session);

  Step Run();

 private:
  Flow RunStates();
  Step MakeStep(Flow flow, SkeError error);

  struct Input {
    std::uint8_t type;
    ByteView payload;
  };

  std::optional<Input> input_;
  std::vector<Effect> effects_;
  SkeError error_{SkeStatus::Ok, {}};
  std::shared_ptr<std::optional<bool>> verdict_ = std::make_shared<std::optional<bool>>();
  bool over_ = false;
  bool failed_ = false;
};

Bytes SuccessPayload();  // 00000000
bool IsSuccessPayload(ByteView payload);
Bytes FailurePayload(SkeStatus status);

}  // namespace silc::ske
