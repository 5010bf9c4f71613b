// SPDX-License-Identifier: Apache-2.0
#include "silc/client/Reconnect.h"

#include <gtest/gtest.h>

namespace silc::client {
namespace {

using std::chrono::milliseconds;

// The wait doubles from [0.5 s, 1 s] for the first attempt up to [15 s, 30 s], and stays there.
TEST(ReconnectDelay, DoublesFromWithinASecondToAtMostThirtySeconds) {
  const struct {
    unsigned attempt;
    milliseconds shortest, longest;
  } cases[] = {
      {0, milliseconds(500), milliseconds(1000)},   {1, milliseconds(1000), milliseconds(2000)},
      {2, milliseconds(2000), milliseconds(4000)},  {4, milliseconds(8000), milliseconds(16000)},
      {5, milliseconds(15000), milliseconds(30000)}, {6, milliseconds(15000), milliseconds(30000)},
      {1000, milliseconds(15000), milliseconds(30000)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReconnectDelay(c.attempt, 0.0), c.shortest) << c.attempt;
    EXPECT_EQ(ReconnectDelay(c.attempt, 0.999999), c.longest - milliseconds(1)) << c.attempt;
    const milliseconds middle = ReconnectDelay(c.attempt, 0.5);
    EXPECT_GT(middle, c.shortest) << c.attempt;
    EXPECT_LT(middle, c.longest) << c.attempt;
  }
  EXPECT_EQ(ReconnectDelay(3, -1.0), ReconnectDelay(3, 0.0)) << "a draw outside [0, 1) is taken to its bound";
  EXPECT_EQ(ReconnectDelay(3, 7.0), milliseconds(8000));
}

TEST(ServerRotation, TakesTheServersInTurnFromTheConfiguredOne) {
  ServerRotation one({{"a", 706}});
  one.Next();
  EXPECT_EQ(one.Current().host, "a");
  ServerRotation three({{"a", 706}, {"b", 7000}, {"c", 706}});
  std::string order;
  for (int i = 0; i < 5; ++i, three.Next()) order += three.Current().host;
  EXPECT_EQ(order, "abcab");
}

}  // namespace
}  // namespace silc::client
