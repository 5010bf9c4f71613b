// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/Settings.h"

#include <gtest/gtest.h>

namespace Kestrova {
namespace {

TEST(InstallationSettings, EnvironmentOverridesTheBuiltInDefaults) {
  const InstallationSettings defaults = SettingsFrom(nullptr, nullptr, nullptr);
  EXPECT_EQ(defaults.defaultServer, kDefaultServer);
  EXPECT_EQ(defaults.keyPassphrase, "");
  EXPECT_EQ(defaults.maxChunkBytes, kDefaultMaxChunkBytes);
  EXPECT_EQ(defaults.maxQueueBytes, kDefaultMaxQueueBytes);
  EXPECT_EQ(SettingsFrom("", nullptr, nullptr).defaultServer, kDefaultServer);
  const InstallationSettings set = SettingsFrom("[::1]:7000", "secret", "1048576");
  EXPECT_EQ(set.defaultServer, "[::1]:7000");
  EXPECT_EQ(set.keyPassphrase, "secret");
  EXPECT_EQ(set.maxChunkBytes, 1048576u);
}

TEST(InstallationSettings, LimitsAreWholeNumbersOfBytesInRange) {
  EXPECT_EQ(ParseByteCount("1", kLargestMaxChunkBytes), 1u);
  EXPECT_EQ(ParseByteCount("1073741824", kLargestMaxChunkBytes), kLargestMaxChunkBytes);
  EXPECT_EQ(SettingsFrom(nullptr, nullptr, nullptr, "2000000000").maxQueueBytes, 2000000000u);
  for (const char* bad : {"", "0", "-1", "+5", "16M", " 5", "5 ", "1073741825", "99999999999999999999999"}) {
    EXPECT_FALSE(ParseByteCount(bad, kLargestMaxChunkBytes)) << '"' << bad << '"';
    EXPECT_EQ(SettingsFrom(nullptr, nullptr, bad).maxChunkBytes, kDefaultMaxChunkBytes) << '"' << bad << '"';
  }
  for (const char* bad : {"0", "64M", "17179869185"})
    EXPECT_EQ(SettingsFrom(nullptr, nullptr, nullptr, bad).maxQueueBytes, kDefaultMaxQueueBytes) << '"' << bad << '"';
}

}  // namespace
}  // namespace Kestrova
