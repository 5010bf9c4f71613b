#include "DataTransfer_SILC/ChannelName.h"

#include <gtest/gtest.h>

#include "silc/wire/NamePrep.h"

namespace Kestrova {
namespace {

TEST(ChannelName, AcceptableDirectoriesGiveTheNameByteForByte) {
  const char* directories[] = {"/home/u/work", "C:\\work", "/tmp/caf\xc3\xa9", "/a-b_c.d+e=f@g!h,i?j*k#l%m&n"};
  for (const char* directory : directories) {
    EXPECT_EQ(ChannelNameForDirectory(directory), std::string("KSS-") + directory + "-main") << directory;
  }
}

TEST(ChannelName, ProhibitedCharactersAndBrokenUtf8BecomeUnderscores) {
  const struct {
    const char* directory;
    const char* name;
  } cases[] = {
      {"/home/u/my work", "KSS-/home/u/my_work-main"},
      {"/a\tb\x7f", "KSS-/a_b_-main"},
      {"/price\xe2\x82\xac", "KSS-/price_-main"},      // euro sign, a symbol
      {"/no\xc2\xa0" "break", "KSS-/no_break-main"},   // no-break space: one character, one underscore
      {"/bad\xff", "KSS-/bad_-main"},                  // not UTF-8
      {"/cut\xc3", "KSS-/cut_-main"},                  // sequence cut short
      {"/long\xc0\xaf", "KSS-/long__-main"},           // overlong form
      {"/sur\xed\xa0\x80", "KSS-/sur___-main"},        // encoded surrogate
      {"/priv\xee\x80\x80", "KSS-/priv_-main"},        // private use
  };
  for (const auto& c : cases) EXPECT_EQ(ChannelNameForDirectory(c.directory), c.name) << c.directory;
}

TEST(ChannelName, LongNamesAreShortenedDeterministicallyAndKeepDirectoriesApart) {
  const std::string base = "/" + std::string(300, 'a');
  const std::string name = ChannelNameForDirectory(base);
  EXPECT_EQ(name.size(), kMaxChannelNameBytes);
  EXPECT_EQ(name.rfind("KSS-/aaaa", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 5), "-main");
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
