// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/ChannelName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "silc/wire/NamePrep.h"

namespace Kestrova {
namespace {

TEST(ChannelName, AcceptableDirectoriesGiveTheNameByteForByte) {
  const char* directories[] = {"/home/u/work", "C:\\work", "/tmp/caf\xc3\xa9", "/a-b_c.d+e=f@g!h,i?j*k#l%m&n"};
  for (const char* directory : directories) {
    EXPECT_EQ(ChannelNameForDirectory(directory), std::string("KSS-") + directory + "-main") << directory;
  }
}

// "-", 16 lower-case hexadecimal digits, "-main": how a changed name ends.
bool IsDigestEnding(std::string_view rest) {
  if (rest.size() != 22 || rest.front() != '-' || !rest.ends_with("-main")) return false;
  const std::string_view digits = rest.substr(1, 16);
  return std::all_of(digits.begin(), digits.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A changed name ends in "-", 16 hexadecimal digits of the directory's SHA-256 and "-main".
TEST(ChannelName, ProhibitedCharactersAndBrokenUtf8BecomeUnderscoresAndTheNameGetsTheDigest) {
  EXPECT_EQ(ChannelNameForDirectory("/home/u/my work"), "KSS-/home/u/my_work-856c30882b6f01f1-main");
  const struct {
    const char* directory;
    const char* replaced;
  } cases[] = {
      {"/a\tb\x7f", "KSS-/a_b_"},
      {"/price\xe2\x82\xac", "KSS-/price_"},      // euro sign, a symbol
      {"/no\xc2\xa0" "break", "KSS-/no_break"},   // no-break space: one character, one underscore
      {"/bad\xff", "KSS-/bad_"},                  // not UTF-8
      {"/cut\xc3", "KSS-/cut_"},                  // sequence cut short
      {"/long\xc0\xaf", "KSS-/long__"},           // overlong form
      {"/sur\xed\xa0\x80", "KSS-/sur___"},        // encoded surrogate
      {"/priv\xee\x80\x80", "KSS-/priv_"},        // private use
  };
  for (const auto& c : cases) {
    const std::string name = ChannelNameForDirectory(c.directory);
    EXPECT_EQ(name.rfind(c.replaced, 0), 0u) << name;
    EXPECT_TRUE(IsDigestEnding(std::string_view(name).substr(std::strlen(c.replaced)))) << name;
  }
}

TEST(ChannelName, DirectoriesThatReplacementsMakeAlikeMeetOnDifferentChannels) {
  const std::pair<const char*, const char*> alike[] = {
      {"/w/a b", "/w/a_b"},
      {"/w/a b", "/w/a\tb"},
      {"/w/bad\xff", "/w/bad\xfe"},
      {"/w/\xe2\x82\xac", "/w/\xc2\xa0"},
  };
  for (const auto& [one, other] : alike) EXPECT_NE(ChannelNameForDirectory(one), ChannelNameForDirectory(other)) << one;
}

TEST(ChannelName, LongNamesAreShortenedDeterministicallyAndKeepDirectoriesApart) {
  const std::string base = "/" + std::string(300, 'a');
  const std::string name = ChannelNameForDirectory(base);
  EXPECT_EQ(name, "KSS-/" + std::string(229, 'a') + "-d7a2578fdb471387-main");  // as every earlier build made it
  EXPECT_EQ(ChannelNameForDirectory(base), name);
  EXPECT_NE(ChannelNameForDirectory(base + "b"), name);

  const std::string exact(kMaxChannelNameBytes - 9, 'x');  // "KSS-" + 247 + "-main" = 256 bytes: kept
  EXPECT_EQ(ChannelNameForDirectory(exact), "KSS-" + exact + "-main");
}

TEST(ChannelName, ShorteningNeverSplitsACharacter) {
  std::string directory = "/";
  for (int i = 0; i < 200; ++i) directory += "\xc3\xa9";
  const std::string name = ChannelNameForDirectory(directory);
  EXPECT_LE(name.size(), kMaxChannelNameBytes);
  EXPECT_EQ(silc::wire::ReplaceProhibitedCharacters(name), name);
}

}  // namespace
}  // namespace Kestrova
