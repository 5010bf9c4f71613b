// SPDX-License-Identifier: Apache-2.0
// What a server's DISCONNECT during the bring-up says, for people and for the decision to register again.
#include "silc/client/Client.h"
#include "silc/client/Nickname.h"
#include "silc/wire/Names.h"

namespace silc::client {

std::string Refusal::Reason() const {
  std::string reason(wire::StatusText(status));
  if (!message.empty()) reason += (reason.empty() ? "" : ": ") + message;
  return reason;
}

std::string Refusal::Text() const {
  std::string text = registration ? "the server refused the registration" : "the server refused the connection";
  const std::string reason = Reason();
  return reason.empty() ? text : text + ": " + reason;
}

bool Refusal::NicknameFull() const { return registration && MeansNicknameFull(status); }

}  // namespace silc::client
