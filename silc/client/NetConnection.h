// SPDX-License-Identifier: Apache-2.0
// One server connection on a real socket: name look-up, non-blocking connect, then the engine fed from and
// drained into the socket. Step() is one scheduler pass for this connection; it never waits. The engine is the
// protocol; this shell only moves its bytes and runs its timer.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "silc/client/Clock.h"
#include "silc/client/Events.h"
#include "silc/client/Resolver.h"
#include "silc/client/TcpStream.h"

namespace silc::client {

class Engine;
struct EngineSettings;

class NetConnection final : public Connection {
 public:
  NetConnection(const ClientOperations& ops, Client* client, EngineSettings settings, void* context,
                std::chrono::seconds connectTimeout);
  ~NetConnection() override;

  void* Context() const override { return context_; }
  ByteView LocalId() const override;
  std::string_view ServerHost() const override { return host_; }
  std::uint16_t ServerPort() const override { return port_; }
  const Refusal* Refused() const override;

  void Step(TimePoint now);
  // Marks the connection for removal; nothing more is sent or reported.
  void Abandon();
  bool Gone() const { return abandoned_ || phase_ == Phase::Done; }
  // Gives a connected session's socket and unsent output to drain; the connection is abandoned afterwards.
  void HandOver(OutputDrain& drain);
  // The engine, for the application's calls on this connection.
  Engine& GetEngine() { return *engine_; }

 private:
  enum class Phase { Start, Resolving, Connecting, Open, Done };

  void StartLookUp();
  void StepResolving();
  void TryNextAddress();
  void StepConnecting(TimePoint now);
  void StepOpen(TimePoint now);
  bool ReadAvailable(TimePoint now);
  void Flush(TimePoint now);
  void Fail(ConnectionStatus status, const std::string& why);
  short PollSocket(short events);

  Events events_;
  std::string host_;
  std::uint16_t port_;
  void* context_;
  std::chrono::seconds connectTimeout_;
  TimePoint connectDeadline_{};
  TimePoint nextAcknowledgementCheck_{};
  Phase phase_ = Phase::Start;
  bool abandoned_ = false;
  std::unique_ptr<Resolver> resolver_;
  std::vector<SocketAddress> addresses_;
  std::size_t nextAddress_ = 0;
  std::string lastError_;
  TcpStream stream_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace silc::client
