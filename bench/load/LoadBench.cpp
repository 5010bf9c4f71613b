// SPDX-License-Identifier: Apache-2.0
// Load through the local server with reference hosts, at full size: 2 receivers of 10 senders × 10 000 chunks
// sent in one round; 50, 200 and 300 hosts joining at once, all under one user name (300 are more than one
// nickname has client IDs for); a stopped member among two senders' 10 000 chunks; a receiver busy for 3 s. Prints
// for each the time to deliver (or to join), the server's CPU time per delivered chunk and the peak memory of the
// server and of the hosts; asserts nothing.
#include <cstdio>
#include <functional>
#include <string>

#include "tests/load/Scenarios.h"

namespace {

using namespace std::chrono_literals;
using Kestrova::load::Outcome;

constexpr auto kLimit = 600s;

// Prints the figures of one scenario; the CPU time per chunk only where chunks are what it measures.
void Report(const std::string& what, bool chunks, const std::function<Outcome()>& run) {
  std::printf("%-52s ", what.c_str());
  std::fflush(stdout);
  Outcome outcome = run();
  const auto& f = outcome.figures;
  char perChunk[32] = "";
  if (chunks && f.delivered > 0)
    std::snprintf(perChunk, sizeof perChunk, " (%.1f us/chunk)",
                  f.serverCpuSeconds * 1e6 / static_cast<double>(f.delivered));
  std::printf("%7.2f s to %s  %7zu delivered  server cpu %6.2f s%s  peak server %6ld KB, host %6ld KB  %s\n",
              f.seconds, chunks ? "deliver" : "join", f.delivered, f.serverCpuSeconds, perChunk, f.serverPeakKb,
              f.hostPeakKb, outcome.Ok() ? "ok" : ("FAILED: " + outcome.failure.substr(0, 300)).c_str());
  std::fflush(stdout);
}

}  // namespace

int main() {
  using namespace Kestrova::load;
  Report("2 receivers, 10 senders x 10000 chunks of 200 B", true, [] { return Delivery(2, 10, 10000, 200, kLimit); });
  Report("50 hosts joining at once", false, [] { return JoinStorm(50, kLimit); });
  Report("200 hosts joining at once", false, [] { return JoinStorm(200, kLimit); });
  Report("300 hosts joining at once", false, [] { return JoinStorm(300, kLimit); });
  Report("1 member stopped, 2 senders x 10000 chunks of 200 B", true,
         [] { return StoppedMember(2, 10000, 200, kLimit); });
  Report("receiver busy 3 s, 1 new sender x 10000 of 200 B", true, [] { return BusyReceiver(3s, 10000, 200, kLimit); });
  return 0;
}
