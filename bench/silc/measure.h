// SPDX-License-Identifier: Apache-2.0
// Clocks and memory figures for the benchmarks: CPU time of the calling thread and of the whole process, a
// monotonic clock that several processes share, the resident set of the calling process and its peak, and the
// calls into the random generator (benches that link bench_rand_count).
#pragma once

#include <time.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace silc::bench {

inline std::int64_t Nanoseconds(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

inline std::int64_t ThreadCpuNs() { return Nanoseconds(CLOCK_THREAD_CPUTIME_ID); }
inline std::int64_t MonotonicNs() { return Nanoseconds(CLOCK_MONOTONIC); }

inline std::int64_t ProcessCpuNs() { return Nanoseconds(CLOCK_PROCESS_CPUTIME_ID); }

// A kB figure of /proc/self/status ("VmRSS:", "VmHWM:"), or -1.
inline long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field)) return std::stol(line.substr(field.size()));
  return -1;
}

inline long ResidentKb() { return StatusKb("VmRSS:"); }
// The highest resident set of the calling process so far.
inline long PeakResidentKb() { return StatusKb("VmHWM:"); }

// RAND_bytes calls of this process so far.
std::uint64_t RandCalls();

}  // namespace silc::bench
