// SPDX-License-Identifier: Apache-2.0
// A program run as a child process for tests and benchmarks: its standard streams go to files, it is
// signalled, waited for and stopped by its PID only, and its CPU time and memory can be read while it runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace silc::server::testing {

struct ProcessUsage {
  double cpuSeconds = 0;  // user and system time so far, to the nanosecond where the kernel tells
  long rssKb = 0;
  long peakKb = 0;  // highest resident set so far
};

class ChildProcess {
 public:
  struct Spec {
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::string dir;                // working directory; empty: the caller's
    std::string in, out, err;       // files for the standard streams; empty: /dev/null
    std::vector<std::string> env;   // "NAME=VALUE" entries set for the child on top of the caller's environment
  };

  explicit ChildProcess(const Spec& spec);
  // Stops the child if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running() const { return pid_ > 0 && !status_; }
  void Signal(int signal) const;
  // Waits at most limit for the exit; the exit code, or -1 for a death by signal; nullopt while it runs.
  std::optional<int> Wait(std::chrono::milliseconds limit);
  // SIGTERM (SIGCONT too, in case it is stopped), at most grace to exit, then SIGKILL; returns as Wait.
  int Stop(std::chrono::milliseconds grace = std::chrono::seconds(10));
  // Of the running child, from /proc.
  ProcessUsage Usage() const;
  // Highest resident set of the child, once it has exited.
  long PeakKbAtExit() const { return peakKbAtExit_; }

 private:
  bool Reap(int options);

  pid_t pid_ = -1;
  std::optional<int> status_;
  long peakKbAtExit_ = 0;
};

}  // namespace silc::server::testing
