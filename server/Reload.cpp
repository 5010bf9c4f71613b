// SPDX-License-Identifier: Apache-2.0
#include "server/Reload.h"

#include <functional>
#include <string_view>
#include <type_traits>

namespace silc::server {
namespace {

struct Setting {
  const char* name;
  std::function<std::string(const Options&)> value;
  std::function<void(Options& live, const Options& running)> keep;  // null for a setting taken at once
};

template <class T>
std::string Shown(const T& value) {
  if constexpr (std::is_same_v<T, std::string>) return "'" + value + "'";
  else if constexpr (std::is_same_v<T, bool>) return value ? "yes" : "no";
  else return std::to_string(value);
}

template <class T>
Setting Live(const char* name, T Options::*field) {
  return {name, [field](const Options& o) { return Shown(o.*field); }, nullptr};
}

template <class T>
Setting AtRestart(const char* name, T Options::*field) {
  Setting setting = Live(name, field);
  setting.keep = [field](Options& live, const Options& running) { live.*field = running.*field; };
  return setting;
}

const std::vector<Setting>& Settings() {
  static const std::vector<Setting> table = {
      AtRestart("listen", &Options::address),
      AtRestart("port", &Options::port),
      AtRestart("public-key", &Options::publicKeyFile),
      AtRestart("private-key", &Options::privateKeyFile),
      AtRestart("server-name", &Options::serverName),
      AtRestart("ready-file", &Options::readyFile),
      Live("motd", &Options::motd),
      Live("passphrase-file", &Options::passphraseFile),
      Live("allowed-keys", &Options::allowedKeysDir),
      Live("max-connections", &Options::maxConnections),
      Live("handshake-timeout", &Options::handshakeTimeoutSecs),
      Live("idle-timeout", &Options::idleTimeoutSecs),
      Live("heartbeat", &Options::heartbeatSecs),
      Live("verbose", &Options::verbose),
  };
  return table;
}

}  // namespace

std::vector<SettingChange> ChangedSettings(const Options& running, const Options& next) {
  std::vector<SettingChange> changes;
  for (const Setting& setting : Settings()) {
    const std::string before = setting.value(running), after = setting.value(next);
    if (before == after) continue;
    const bool wholeText = std::string_view(setting.name) != "motd";
    changes.push_back({setting.name, wholeText ? before + " -> " + after : "changed", setting.keep == nullptr});
  }
  return changes;
}

Options LiveSettings(const Options& running, const Options& next) {
  Options live = next;
  for (const Setting& setting : Settings())
    if (setting.keep) setting.keep(live, running);
  return live;
}

}  // namespace silc::server
