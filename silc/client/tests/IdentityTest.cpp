// SPDX-License-Identifier: Apache-2.0
// The text form of ID data, which instances compare with each other.
#include <gtest/gtest.h>

#include "silc/client/Client.h"

namespace silc::client {
namespace {

TEST(IdDataText, UpperCaseHexWithoutSeparators) {
  const std::uint8_t id[] = {0x7F, 0x00, 0x00, 0x01, 0xB6, 0x63, 0x84, 0xE2,
                             0xB2, 0x18, 0x4B, 0xCB, 0xF5, 0x8E, 0xCC, 0xF1};
  EXPECT_EQ(IdDataText(id), "7F000001B66384E2B2184BCBF58ECCF1");
  EXPECT_EQ(IdDataText({}), "");
}

}  // namespace
}  // namespace silc::client
