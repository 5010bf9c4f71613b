// SPDX-License-Identifier: Apache-2.0
// Noticing a server that stopped answering while the connection stays open: after a silence the engine asks
// the server with PING, and gives the connection up when nothing comes back in time.
#include <string>

#include "silc/client/EngineState.h"
#include "silc/wire/Names.h"

namespace silc::client {

void EngineState::Heard(TimePoint now) {
  lastHeard_ = now;
  probeDeadline_ = TimePoint::max();
}

TimePoint EngineState::LivenessTimer() const {
  if (phase_ != Phase::Connected) return TimePoint::max();
  return probeDeadline_ != TimePoint::max() ? probeDeadline_ : lastHeard_ + settings_.probeAfterSilence;
}

void EngineState::CheckLiveness(TimePoint now) {
  if (now >= probeDeadline_) {
    const auto silence = std::chrono::duration_cast<std::chrono::seconds>(now - lastHeard_);
    return EndConnected(static_cast<std::uint8_t>(wire::StatusCode::Timedout),
                        "the server sent nothing for " + std::to_string(silence.count()) +
                            " s and did not answer PING: the connection is given up");
  }
  if (probeDeadline_ != TimePoint::max() || now < lastHeard_ + settings_.probeAfterSilence) return;
  Bytes serverId = wire::EncodeIdPayload(serverId_);
  wire::Argument ping[] = {{1, serverId}};
  SendCommand(wire::CommandId::Ping, 0, ping, Purpose::Probe);
  probeDeadline_ = now + settings_.probeAnswerWait;
}

}  // namespace silc::client
