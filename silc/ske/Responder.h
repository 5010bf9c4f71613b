// SPDX-License-Identifier: Apache-2.0
// The responder (accepting) side of the key exchange, as a server runs it.
//
// Every packet of the exchange goes to Receive(). The responder picks, per list, the first algorithm of the
// initiator's list that it supports, always demands mutual authentication and the initiator's public key, signs
// the exchange, and derives and installs the keys only after the initiator's SUCCESS, answering with its own.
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

struct ResponderConfig {
  const keys::KeyPair* keyPair = nullptr;  // required; must outlive the responder
  std::string version = "SILC-1.2-1.2.0 kss-silc-server";
  bool pfs = false;                  // demand new Diffie-Hellman values at every re-key
  Proposal supported = Supported();  // what may be chosen
  VerifyPeerKey verifyPeerKey;       // none: accept any key
};

class Responder : public Machine {
 public:
  explicit Responder(ResponderConfig config);

  // Valid once a step said Done. The initiator's public key is in peerKey.
  const Session& Result() const { return session_; }

 private:
  enum class State { AwaitStart, AwaitKe1, AwaitVerdict, AnswerKe1, AwaitSuccess, Done };

  Flow RunState() override;
  Flow AwaitStart();
  Flow AwaitKe1();
  Flow AwaitVerdict();
  Flow AnswerKe1();
  Flow AwaitSuccess();

  ResponderConfig config_;
  State state_ = State::AwaitStart;
  Choice choice_;
  KePayload ke1_;
  Bytes secret_;
  Session session_;
};

}  // namespace silc::ske
