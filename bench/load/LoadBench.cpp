// Load through the local server with reference hosts, at full size: 2 receivers of 10 senders × 10 000 chunks
// sent in one round, 50 and 200 hosts joining at once, a stopped member among two senders' 10 000 chunks, a
// receiver busy for 3 s. Prints for each the time to deliver (or to join), the server's CPU time per delivered
// chunk and the peak memory of the server and of the hosts; asserts nothing.
#include <cstdio>
#include <functional>
#include <string>

#include "tests/load/Scenarios.h"

namespace {

using namespace std::chrono_literals;
using Kestrova::load::Outcome;

constexpr auto kLimit = 600s;

void Report(const std::string& what, const std::function<Outcome()>& run) {
  std::printf("%-52s ", what.c_str());
  std::fflush(stdout);
  Outcome outcome = run();
  const auto& f = outcome.figures;
  double perChunk = f.delivered ? f.serverCpuSeconds * 1e6 / static_cast<double>(f.delivered) : 0;
  std::printf("%7.2f s  %7zu delivered  server cpu %7.2f s (%6.1f us/chunk)  peak server %6ld KB, host %6ld KB  %s\n",
              f.seconds, f.delivered, f.serverCpuSeconds, perChunk, f.serverPeakKb, f.hostPeakKb,
              outcome.Ok() ? "ok" : ("FAILED: " + outcome.failure.substr(0, 300)).c_str());
  std::fflush(stdout);
}

}  // namespace

int main() {
  using namespace Kestrova::load;
  Report("2 receivers, 10 senders x 10000 chunks of 200 B", [] { return Delivery(2, 10, 10000, 200, kLimit); });
  Report("50 hosts joining at once", [] { return JoinStorm(50, kLimit); });
  Report("200 hosts joining at once", [] { return JoinStorm(200, kLimit); });
  Report("1 member stopped, 2 senders x 10000 chunks of 200 B", [] { return StoppedMember(2, 10000, 200, kLimit); });
  Report("receiver busy 3 s, 1 new sender x 10000 of 200 B", [] { return BusyReceiver(3s, 10000, 200, kLimit); });
  return 0;
}
