// SPDX-License-Identifier: Apache-2.0
// The UTF-8 check: every fault is found wherever it stands, also inside and after long runs of ASCII, which are
// checked several bytes at a time.
#include <gtest/gtest.h>

#include <string>

#include "xml/Utf8.h"

namespace Kestrova {
namespace {

TEST(Utf8, JudgesSequencesWhereverTheyStandAmongAscii) {
  const std::string_view faulty[] = {"\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xC3", "\xE2\x82", "\xE0\x9F\xBF",
                                     "\xED\xA0\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
                                     "\xFF", "\xC3\x28", "\xE2\x28\xA1"};
  const std::string_view sound[] = {"\xC2\x80", "\xC3\xA9", "\xE2\x82\xAC", "\xED\x9F\xBF", "\xEF\xBB\xBF",
                                    "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\x7F"};
  for (std::size_t before = 0; before < 18; ++before) {
    for (std::size_t after = 0; after < 10; ++after) {
      const std::string head(before, 'a'), tail(after, 'z');
      for (std::string_view bytes : faulty) {
        EXPECT_FALSE(IsValidUtf8(head + std::string(bytes) + tail)) << before << " " << after;
      }
      for (std::string_view bytes : sound) {
        EXPECT_TRUE(IsValidUtf8(head + std::string(bytes) + tail)) << before << " " << after;
      }
    }
  }
}

}  // namespace
}  // namespace Kestrova
