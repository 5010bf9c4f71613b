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

class RekeyInitiator : public Machine {
 public:
  explicit RekeyInitiator(const Session& current);

  Step Start() { return Run(); }
  // The material to keep for the next re-key; valid once a step said Done.
  const KeyMaterial& NewKeys() const { return next_; }

 private:
  enum class State { SendRekey, AwaitKe2, AwaitDone, Done };

  Flow RunState() override;
  Flow SendRekey();
  Flow AwaitKe2();
  Flow SwitchSending();
  Flow AwaitDone();

  Session current_;
  State state_ = State::SendRekey;
  std::optional<DhKey> dh_;
  KeyMaterial next_;
};

class RekeyResponder : public Machine {
 public:
  // ownKey signs the new exchange when PFS is in use; without one KE2 goes unsigned. May be null.
  RekeyResponder(const Session& current, const keys::KeyPair* ownKey);

  const KeyMaterial& NewKeys() const { return next_; }

 private:
  enum class State { AwaitRekey, AwaitKe1, AwaitDone, Done };

  Flow RunState() override;
  Flow AwaitRekey();
  Flow AwaitKe1();
  Flow SwitchSending();
  Flow AwaitDone();

  Session current_;
  const keys::KeyPair* ownKey_;
  State state_ = State::AwaitRekey;
  KeyMaterial next_;
};

}  // namespace silc::ske
