// SPDX-License-Identifier: Apache-2.0
// What reading the settings again changes, and which of the changes the running server can take: the listening
// address and port, the key pair, the server's name and the ready file stay until a restart; the rest (message of
// the day, limits, time-outs, verbosity, who may connect) applies from then on.
#pragma once

#include <string>
#include <vector>

#include "server/Options.h"

namespace silc::server {

struct SettingChange {
  std::string name;  // the option's name without its "--"
  std::string text;  // "OLD -> NEW"; only "changed" for the message of the day
  bool live;         // taken at once; otherwise it needs a restart
};

// Each setting whose value differs between the running settings and the new ones, in the options' order.
std::vector<SettingChange> ChangedSettings(const Options& running, const Options& next);

// The settings to run with after a reload: the new ones, but those that need a restart as they run.
Options LiveSettings(const Options& running, const Options& next);

}  // namespace silc::server
