// SPDX-License-Identifier: Apache-2.0
// Load through the local server with reference hosts, scaled down to run quickly.
#include <gtest/gtest.h>

#include "tests/load/Scenarios.h"

namespace Kestrova::load {
namespace {

using namespace std::chrono_literals;

// What a host gets for its part; the test as a whole stays within its two minutes.
constexpr auto kLimit = 30s;

TEST(Load, EveryReceiverGetsEverySendersChunksOnceAndInOrder) {
  Outcome outcome = Delivery(2, 10, 2000, 200, kLimit);
  EXPECT_TRUE(outcome.Ok()) << outcome.failure;
}

TEST(Load, FiftyHostsJoiningAtOnceAllJoin) {
  Outcome outcome = JoinStorm(50, kLimit);
  EXPECT_TRUE(outcome.Ok()) << outcome.failure;
}

// More hosts under one user name than a server has client IDs for one nickname (256): those beyond register
// under the name with a short suffix, and every one of them joins and receives the chunk sent to them all.
TEST(Load, ThreeHundredHostsUnderOneUserNameAllJoin) {
  Outcome outcome = JoinStorm(300, kLimit);
  EXPECT_TRUE(outcome.Ok()) << outcome.failure;
}

TEST(Load, StoppedMemberIsDroppedAndHoldsNobodyUp) {
  Outcome outcome = StoppedMember(2, 3000, 2000, kLimit);
  EXPECT_TRUE(outcome.Ok()) << outcome.failure;
}

TEST(Load, ReceiverBusyForThreeSecondsLosesNothing) {
  Outcome outcome = BusyReceiver(3s, 3000, 200, kLimit);
  EXPECT_TRUE(outcome.Ok()) << outcome.failure;
}

}  // namespace
}  // namespace Kestrova::load
