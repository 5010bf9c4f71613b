// SPDX-License-Identifier: Apache-2.0
// Re-key of an established connection, started by either side.
//
// Without PFS: REKEY, then REKEY_DONE under the old keys, after which the sender switches its sending keys; each
// side switches its receiving keys when the other's REKEY_DONE arrives. The new six values come from the old
// "send" encryption key, and the side that started the re-key sends with the new "send" values. With PFS
// (negotiated in the key exchange) the initiator's REKEY is followed by a fresh Diffie-Hellman exchange (KE1 and
// KE2 under the old keys, no start payload) whose secret alone yields the new values.
#pragma once

#include <optional>

#include "silc/core/KeyMaterial.h"
#include "silc/keys/KeyPair.h"
#include "silc/ske/DhGroup.h"
#include "silc/ske/KePayload.h"
#include "silc/ske/Machine.h"

namespace silc::ske {

// The new values after a re-key without PFS (D = the current "send" encryption key) or with PFS (D = K).
// Names are from the view of the side that started the re-key; the CTR nonces come from each direction's IV.
KeyMaterial RekeyMaterial(const KeyMaterial& current);
KeyMaterial RekeyMaterialFromSecret(const KeyMaterial& current, ByteView secret);

// The part both roles share: the switch-over once the new material is known.
class RekeyMachine : public Machine {
 public:
  // The material to keep for the next re-key; valid once a step said Done.
  const KeyMaterial& NewKeys() const { return next_; }

 protected:
  RekeyMachine(const Session& current, bool started) : current_(current), started_(started) {}

  // Sends REKEY_DONE under the old keys, then switches the sending keys.
  void SwitchSending(KeyMaterial next);
  // Switches the receiving keys when the peer's REKEY_DONE arrives.
  Flow AwaitDone();

  Session current_;

 private:
  bool started_;
  KeyMaterial next_;
};

class RekeyInitiator : public RekeyMachine {
 public:
  explicit RekeyInitiator(const Session& current) : RekeyMachine(current, true) {}

  Step Start() { return Run(); }

 private:
  enum class State { SendRekey, AwaitKe2, AwaitDone };

  Flow RunState() override;
  Flow SendRekey();
  Flow AwaitKe2();

  State state_ = State::SendRekey;
  std::optional<DhKey> dh_;
};

class RekeyResponder : public RekeyMachine {
 public:
  // ownKey signs the new exchange when PFS is in use; without one KE2 goes unsigned. May be null; when set it
  // must outlive the responder.
  RekeyResponder(const Session& current, const keys::KeyPair* ownKey) : RekeyMachine(current, false), ownKey_(ownKey) {}

 private:
  enum class State { AwaitRekey, AwaitKe1, AwaitDone };

  Flow RunState() override;
  Flow AwaitRekey();
  Flow AwaitKe1();

  const keys::KeyPair* ownKey_;
  State state_ = State::AwaitRekey;
};

}  // namespace silc::ske
