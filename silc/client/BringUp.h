// SPDX-License-Identifier: Apache-2.0
// The bring-up of a client connection, from the key exchange to the connected callback, as a list of states: one
// function per state, each saying whether to go on to the next, wait for the server or the application, or fail.
// Packets, timer runs and the application's answers are its inputs; it sends through the engine and hands the
// engine over to the connected state once registered.
#pragma once

#include <optional>
#include <string>

#include "silc/client/Client.h"
#include "silc/client/Clock.h"
#include "silc/core/Secret.h"
#include "silc/ske/Session.h"
#include "silc/wire/Ids.h"
#include "silc/wire/Packet.h"

namespace silc::client {

class EngineState;
class KeyExchangeStep;

class BringUp {
 public:
  static constexpr std::chrono::seconds kAuthRequestWait{2};
  static constexpr std::chrono::seconds kNewClientRetry{1};
  static constexpr int kNewClientRetries = 4;

  BringUp(EngineState& engine, KeyExchangeStep& keyExchange);

  // Starts on a freshly opened transport.
  void Start();
  // A packet that arrived before registration.
  void Receive(const wire::Packet& packet);
  // The engine's timer ran: the whole bring-up may have timed out, or the state's own wait.
  void OnTimer();
  TimePoint NextTimer() const;
  // How the server refused the bring-up, when it ended it with DISCONNECT.
  const Refusal* Refused() const { return refusal_ ? &*refusal_ : nullptr; }

  // The application's answers, now or after its callback returned.
  void AnswerVerify(bool accepted);
  void AnswerAuthMethod(bool success, AuthMethod method, ByteView data);
  void AnswerPassphrase(ByteView passphrase);

 private:
  enum class State {
    Idle,
    StartKeyExchange,   // our start payload
    AwaitKeyExchange,   // the exchange runs on its packets and on the application's verdict on the server's key
    RequestAuthMethod,  // CONNECTION_AUTH_REQUEST: which method does the server want?
    AwaitAuthMethod,    // its answer, or none within kAuthRequestWait
    AskAuthMethod,      // the application chooses the method and its data
    AwaitAuthAnswer,
    AskPassphrase,      // the passphrase method without data: the application gives the passphrase
    AwaitPassphrase,
    Authenticate,       // CONNECTION_AUTH
    AwaitAuthResult,    // SUCCESS or FAILURE
    Register,           // NEW_CLIENT
    AwaitNewId,         // NEW_ID; NEW_CLIENT again after 1, 2, 3 and 4 s
    Identify,           // IDENTIFY, NICK for a server that does not take the nickname in NEW_CLIENT, INFO
    Connected,
    Failed,
  };
  enum class Flow { GoOn, Wait, Fail };

  // Runs states while they go on; a call from inside a state (an application answering at once) only leaves its
  // input for the running state to find.
  void Run();
  Flow RunState();

  Flow StartKeyExchange();
  Flow AwaitKeyExchange();
  Flow RequestAuthMethod();
  Flow AwaitAuthMethod();
  Flow AskAuthMethod();
  Flow AwaitAuthAnswer();
  Flow AskPassphrase();
  Flow AwaitPassphrase();
  Flow Authenticate();
  Flow AwaitAuthResult();
  Flow Register();
  Flow AwaitNewId();
  Flow Identify();

  // The packet that arrived, when it has this type: taken, so that no later state reads it again.
  const wire::Packet* Take(wire::PacketType type);
  // Whether the state's own wait has run out.
  bool Due() const;
  // The key exchange's outcome of a call: GoOn once done, Wait while it runs, Fail with its reason.
  Flow KeyExchangeProgress();
  Flow Fail(ConnectionStatus status, std::string_view why);
  ConnectionStatus FailureStatus() const;

  EngineState& engine_;
  KeyExchangeStep& keyExchange_;
  State state_ = State::Idle;
  bool running_ = false;
  const wire::Packet* input_ = nullptr;  // the packet being handled, while Receive runs the states
  TimePoint deadline_ = TimePoint::max();  // the whole bring-up's
  TimePoint waitUntil_ = TimePoint::max();  // the state's own: the method's answer, NEW_ID
  ske::KeyVerdict verdict_;  // the key exchange's question on the server's key, while the application answers it
  bool asking_ = false;      // inside the application's verify callback
  int protocolVersion_ = 0;  // the server's, from its key exchange version (13 for 1.3)
  AuthMethod requested_ = AuthMethod::None;
  struct AuthAnswer {
    bool success;
    AuthMethod method;
    Secret data;
  };
  std::optional<AuthAnswer> answer_;
  std::optional<Secret> passphrase_;
  int newClientRetries_ = 0;
  std::string registeredAs_;  // the name NEW_CLIENT registers with
  std::optional<Refusal> refusal_;
  std::optional<wire::Id> clientId_;  // from NEW_ID
};

}  // namespace silc::client
