// SPDX-License-Identifier: Apache-2.0
#include "server/ServiceManager.h"

#include <systemd/sd-daemon.h>

#include <string>

namespace silc::server::service {

void Ready(std::string_view status) {
  const std::string state = "READY=1\nSTATUS=" + std::string(status);
  sd_notify(0, state.c_str());
}

void Reloading() { sd_notify(0, "RELOADING=1\nSTATUS=reloading the configuration"); }

void Stopping() { sd_notify(0, "STOPPING=1\nSTATUS=disconnecting every client"); }

}  // namespace silc::server::service
