// SPDX-License-Identifier: Apache-2.0
// Load on the local server with reference hosts, as the tests run it scaled down and the load benchmark at
// full size: many chunks from many senders, many hosts joining at once, a member that stops, a receiver busy
// for a while. Each scenario says what went wrong, if anything, and what it cost.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace Kestrova::load {

struct Figures {
  double seconds = 0;           // to deliver (or to join): from the start of the sending (or joining)
  double serverCpuSeconds = 0;  // the server's CPU time meanwhile
  std::size_t delivered = 0;    // chunks the receivers printed
  long serverPeakKb = 0, hostPeakKb = 0;
};

struct Outcome {
  std::string failure;  // empty when the scenario went as it should
  Figures figures;
  bool Ok() const { return failure.empty(); }
};

// receivers each get every chunk of senders × chunks (of about bytes each), all sent in one round, exactly
// once and in each sender's order; every sender exits 0.
Outcome Delivery(int receivers, int senders, std::size_t chunks, std::size_t bytes, std::chrono::seconds limit);

// hosts join at once, all under the user name the test runs as (beyond 256 they take suffixed nicknames); then
// one more host sends a chunk, and every one of them gets it.
Outcome JoinStorm(int hosts, std::chrono::seconds limit);

// One of two receivers is stopped (SIGSTOP) before senders × chunks are sent: the other still gets them all,
// the stopped one is dropped by the server, and once it runs again it reports the server's reason.
Outcome StoppedMember(int senders, std::size_t chunks, std::size_t bytes, std::chrono::seconds limit);

// A receiver is stopped for busy while a new member joins and sends chunks (and stays): it loses none of them.
Outcome BusyReceiver(std::chrono::seconds busy, std::size_t chunks, std::size_t bytes,
                     std::chrono::seconds limit);

}  // namespace Kestrova::load
