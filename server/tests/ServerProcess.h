// SPDX-License-Identifier: Apache-2.0
// Starts silc-local-server as a child process on a free loopback port and stops it by its PID.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/tests/ChildProcess.h"

namespace silc::server::testing {

class ServerProcess {
 public:
  // Runs the server in a fresh temporary directory (its key pair is created there) with --port 0 and
  // waits, at most 20 s, for its ready file. extra: more options.
  explicit ServerProcess(std::vector<std::string> extra = {});
  ~ServerProcess();

  bool Running() const { return process_ && process_->Running() && port_ > 0; }
  std::uint16_t Port() const { return port_; }
  pid_t Pid() const { return process_ ? process_->Pid() : -1; }
  ProcessUsage Usage() const { return process_ ? process_->Usage() : ProcessUsage{}; }
  // Sends SIGTERM and waits (at most 10 s) for the exit; returns the exit status, or -1.
  int Stop();
  // Everything the server wrote on standard error so far.
  std::string Log() const;

 private:
  std::string dir_;
  std::unique_ptr<ChildProcess> process_;
  std::uint16_t port_ = 0;
};

}  // namespace silc::server::testing
