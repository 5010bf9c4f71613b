// SPDX-License-Identifier: Apache-2.0
#include "server/CommandPacer.h"

#include <gtest/gtest.h>

namespace silc::server {
namespace {

using namespace std::chrono_literals;

TEST(CommandPacer, LetsABurstThroughThenPacesAndSaysWhenTheNextMayRun) {
  CommandPacer::Clock::time_point start{};
  CommandPacer pacer(start);
  for (int i = 0; i < static_cast<int>(CommandPacer::kBurst); ++i) EXPECT_TRUE(pacer.Take(start)) << i;
  EXPECT_FALSE(pacer.Take(start));
  EXPECT_EQ(pacer.UntilNext(start), 100ms);
  EXPECT_EQ(pacer.UntilNext(start + 40ms), 60ms);
  EXPECT_TRUE(pacer.Take(start + 100ms));
  EXPECT_FALSE(pacer.Take(start + 100ms));
  // A long quiet spell gives back the burst, no more.
  auto later = start + 1h;
  int taken = 0;
  while (pacer.Take(later)) ++taken;
  EXPECT_EQ(taken, static_cast<int>(CommandPacer::kBurst));
}

}  // namespace
}  // namespace silc::server
