// SPDX-License-Identifier: Apache-2.0
// Drives the key exchange machines for the engine: the initial exchange as initiator, the public-key connection
// authentication data, and re-keys in both directions. It turns the machines' effects into packets and key
// installations on the engine's transport.
#pragma once

#include <memory>

#include "silc/client/Engine.h"
#include "silc/core/Result.h"
#include "silc/wire/Packet.h"

namespace silc::ske {
struct Step;
}

namespace silc::client {

class EngineState;
struct KeyExchangeMachines;

class KeyExchangeStep {
 public:
  static constexpr std::chrono::seconds kRekeyTimeout{30};

  KeyExchangeStep();
  ~KeyExchangeStep();

  void Start(EngineState& engine);
  void OnPacket(EngineState& engine, const wire::Packet& packet);
  void AnswerVerify(EngineState& engine, bool accepted);
  Result<Bytes> PublicKeyAuthData(EngineState& engine);

  void StartRekey(EngineState& engine);
  void OnRekeyPacket(EngineState& engine, const wire::Packet& packet);
  // While a re-key runs: when it must be over.
  TimePoint Deadline() const { return deadline_; }

 private:
  void Finish(EngineState& engine, const ske::Step& step);
  void FinishRekey(EngineState& engine, const ske::Step& step);

  std::unique_ptr<KeyExchangeMachines> machines_;
  TimePoint deadline_ = TimePoint::max();
};

}  // namespace silc::client
