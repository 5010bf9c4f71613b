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
  // waits, at most 20 s, for its ready file. extra: more options; env: "NAME=VALUE" entries for its environment.
  explicit ServerProcess(std::vector<std::string> extra = {}, std::vector<std::string> env = {});
  ~ServerProcess();

  bool Running() const { return process_ && process_->Running() && port_ > 0; }
  std::uint16_t Port() const { return port_; }
  pid_t Pid() const { return process_ ? process_->Pid() : -1; }
  ProcessUsage Usage() const { return process_ ? process_->Usage() : ProcessUsage{}; }
  // Sends SIGTERM and waits (at most 10 s) for the exit; returns the exit status, or -1.
  int Stop();
  // Kills the server with SIGKILL, as a crash would end it, and waits for its end.
  void Kill();
  // Starts the server again in the same directory (so with the same key pair) and on the same port; false when
  // it does not come up within 20 s.
  bool Restart();
  void Signal(int signal) const {
    if (process_) process_->Signal(signal);
  }
  // The server's working directory, removed with it.
  const std::string& Dir() const { return dir_; }
  // Everything the server wrote on standard error so far.
  std::string Log() const;
  // How often `text` occurs in the log so far.
  std::size_t LogCount(const std::string& text) const;

 private:
  // Starts the server on port (0: a free one) and waits for its ready file.
  void Launch(std::uint16_t port);

  std::string dir_;
  std::vector<std::string> extra_, env_;
  std::unique_ptr<ChildProcess> process_;
  std::uint16_t port_ = 0;
};

}  // namespace silc::server::testing
