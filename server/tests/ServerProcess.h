// Starts silc-local-server as a child process on a free loopback port and stops it by its PID.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace silc::server::testing {

class ServerProcess {
 public:
  // Runs the server in a fresh temporary directory (its key pair is created there) with --port 0 and
  // waits, at most 20 s, for its ready file. extra: more options.
  explicit ServerProcess(std::vector<std::string> extra = {});
  ~ServerProcess();

  bool Running() const { return pid_ > 0; }
  std::uint16_t Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  // Sends SIGTERM and waits (at most 10 s) for the exit; returns the exit status, or -1.
  int Stop();
  // Everything the server wrote on standard error so far.
  std::string Log() const;

 private:
  std::string dir_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace silc::server::testing
