// SPDX-License-Identifier: Apache-2.0
// What one step of a key-exchange, authentication or re-key state machine asks its driver to do.
#pragma once

#include <cstdint>
#include <vector>

#include "silc/core/Bytes.h"
#include "silc/core/KeyMaterial.h"
#include "silc/ske/Status.h"
#include "silc/wire/PacketTypes.h"

namespace silc::ske {

using wire::PacketType;

struct Packet {
  PacketType type;
  Bytes payload;
  bool longPad = false;  // send with wire::PacketFlag::LongPad (passphrase authentication)
};

// One thing for the driver to do. Effects come in the order they must happen: a packet listed before a key
// installation goes out under the old keys (or none), a packet after it under the new ones.
struct Effect {
  enum class Kind { Send, InstallSendKeys, InstallReceiveKeys };
  Kind kind;
  Packet packet;       // Send
  DirectionKeys keys;  // InstallSendKeys, InstallReceiveKeys
};

struct Step {
  enum class Next {
    Wait,    // feed the next packet of this exchange (or call Resume after an asynchronous key verdict)
    Done,    // finished; the outcome can be read from the machine
    Failed,  // over; error says why (a FAILURE packet for the peer, if any, is among the effects)
  };
  Next next = Next::Wait;
  std::vector<Effect> effects;
  SkeError error{SkeStatus::Ok, {}};

  bool Failed() const { return next == Next::Failed; }
  bool Done() const { return next == Next::Done; }
};

}  // namespace silc::ske
