// SPDX-License-Identifier: Apache-2.0
// The initiator (connecting) side of the key exchange.
//
// Start() sends the start payload; every packet of the exchange that arrives goes to Receive(). The initiator
// always sends its public key and signs (real servers demand mutual authentication), obeys the flags of the
// reply, checks the returned cookie and asks the application to accept the responder's key. It sends SUCCESS
// once the responder's signature checks out and installs the keys when the responder's SUCCESS arrives.
#pragma once

#include <optional>
#include <string>

#include "silc/keys/KeyPair.h"
#include "silc/ske/Algorithms.h"
#include "silc/ske/DhGroup.h"
#include "silc/ske/KePayload.h"
#include "silc/ske/Machine.h"
#include "silc/ske/StartPayload.h"

namespace silc::ske {

constexpr std::string_view kDefaultVersion = "SILC-1.2-1.2.0 kss-silc";

struct InitiatorConfig {
  const keys::KeyPair* keyPair = nullptr;  // required; must outlive the initiator
  std::string version{kDefaultVersion};
  bool pfs = false;  // ask for new Diffie-Hellman values at every re-key
  Proposal proposal;
  VerifyPeerKey verifyPeerKey;  // none: accept any key
};

class Initiator : public Machine {
 public:
  explicit Initiator(InitiatorConfig config);

  Step Start() { return Run(); }
  // Valid once a step said Done.
  const Session& Result() const { return session_; }

 private:
  enum class State { SendStart, AwaitStartReply, SendKe1, AwaitKe2, AwaitVerdict, CheckKe2, AwaitSuccess, Done };

  Flow RunState() override;
  Flow SendStart();
  Flow AwaitStartReply();
  Flow SendKe1();
  Flow AwaitKe2();
  Flow AwaitVerdict();
  Flow CheckKe2();
  Flow AwaitSuccess();

  InitiatorConfig config_;
  State state_ = State::SendStart;
  Bytes cookie_;
  Choice choice_;
  std::optional<DhKey> dh_;
  KePayload ke2_;
  Session session_;
};

}  // namespace silc::ske
