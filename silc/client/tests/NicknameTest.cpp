// SPDX-License-Identifier: Apache-2.0
#include "silc/client/Nickname.h"

#include <gtest/gtest.h>

#include "silc/wire/NamePrep.h"

namespace silc::client {
namespace {

// The suffix goes on whole; a name too long for it loses characters at its end, never part of one, and more where
// preparing the name would lengthen it. Every result is a name servers take.
TEST(Nickname, ASuffixMakesANameServersTake) {
  const std::string longest(128, 'a');
  const std::string twoByteAtTheCut = std::string(124, 'a') + "\xC3\xA9";  // 126 bytes, "é" across byte 125
  const std::string foldsLonger = std::string(123, 'a') + "\xC4\xB0";      // "İ" prepares as "i" and a dot above
  const struct {
    std::string nickname;
    std::uint8_t draw;
    std::string expected;
  } cases[] = {
      {"root", 0x3F, "root-3f"},
      {"bot-7", 0x00, "bot-7-00"},
      {"\xEF\xBC\xA1lly", 0xA0, "\xEF\xBC\xA1lly-a0"},  // fullwidth "Ａ", kept as given
      {longest, 0xFF, std::string(125, 'a') + "-ff"},
      {twoByteAtTheCut, 0x01, std::string(124, 'a') + "-01"},
      {foldsLonger, 0x02, std::string(123, 'a') + "-02"},
  };
  for (const auto& c : cases) {
    const std::string other = NicknameWithSuffix(c.nickname, c.draw);
    EXPECT_EQ(other, c.expected) << c.nickname;
    EXPECT_TRUE(wire::PrepareIdentifier(other)) << other;
  }
}

}  // namespace
}  // namespace silc::client
