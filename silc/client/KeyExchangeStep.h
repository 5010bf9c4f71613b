// SPDX-License-Identifier: Apache-2.0
// Drives the key exchange machines for the engine: the initial exchange as initiator, the public-key connection
// authentication data, and re-keys in both directions. It turns the machines' effects into packets and key
// installations on the engine's transport.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "silc/client/Clock.h"
#include "silc/core/Result.h"
#include "silc/ske/Session.h"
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

  // Where the initial exchange stands: running (on the server's packets, or on the verdict on its key), done, or
  // failed, with why and, when the exchange itself failed, its status.
  struct Progress {
    enum class Stage { Running, Done, Failed };
    Stage stage = Stage::Running;
    std::string why;
    std::optional<std::uint32_t> status;
  };

  // The initial exchange as initiator: Start, then each of its packets; verify is asked to accept the server's
  // key, and Resume goes on when its verdict came after it returned.
  void Start(EngineState& engine, ske::VerifyPeerKey verify);
  void OnPacket(EngineState& engine, const wire::Packet& packet);
  void Resume(EngineState& engine);
  const Progress& Initial() const { return initial_; }
  // Once done: the protocol version the server's key exchange announced (13 for 1.3), 0 when it is unreadable.
  int PeerProtocolVersion() const;
  Result<Bytes> PublicKeyAuthData(EngineState& engine);

  void StartRekey(EngineState& engine);
  void OnRekeyPacket(EngineState& engine, const wire::Packet& packet);
  // While a re-key runs: when the server's next re-key packet is due. The server has kRekeyTimeout from when
  // our last re-key packet went out, not from when it was queued: behind a long backlog of channel messages the
  // server cannot answer what it has not been sent. No deadline runs while that packet still waits in the output.
  TimePoint Deadline() const { return deadline_; }
  // The output went out up to stream position taken, at now.
  void Written(std::uint64_t taken, TimePoint now);

 private:
  void Finish(EngineState& engine, const ske::Step& step);
  void FailInitial(std::string why, std::optional<std::uint32_t> status = std::nullopt);
  void FinishRekey(EngineState& engine, const ske::Step& step);

  std::unique_ptr<KeyExchangeMachines> machines_;
  Progress initial_;
  TimePoint deadline_ = TimePoint::max();
  // Where in the output stream our last re-key packet ends, while it has not gone out yet.
  std::optional<std::uint64_t> unwrittenUntil_;
};

}  // namespace silc::client
