// SPDX-License-Identifier: Apache-2.0
// Tells the service manager how the server is doing, when one started it and listens (NOTIFY_SOCKET, as systemd
// sets it for a unit of Type=notify): ready once the port is open, reloading while SIGHUP is served, stopping at
// shutdown. Without a service manager each call does nothing.
#pragma once

#include <string_view>

namespace silc::server::service {

// status: one line for `systemctl status`.
void Ready(std::string_view status);
void Reloading();
void Stopping();

}  // namespace silc::server::service
