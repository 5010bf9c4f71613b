// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/NamePrep.h"

#include <gtest/gtest.h>

namespace silc::wire {
namespace {

struct Case {
  const char* input;
  const char* channel;     // nullptr: refused as a channel name
  const char* identifier;  // nullptr: refused as a nickname
};

// What a 1.1 server (silcd 1.1.18) makes of each name: as a nickname, read from the MD5 of the prepared nickname
// in the client ID it gives; as a channel name, from which channel a JOIN reaches and which JOINs it refuses.
// Two names with one prepared form are one nickname, or one channel, there and here.
const Case kCases[] = {
    {"Lobby", "lobby", "lobby"},
    {"#Work-Dir_1", "#work-dir_1", "#work-dir_1"},
    {"#\uFF46\uFF4F\uFF4F", "#foo", "#foo"},                  // fullwidth: NFKC
    {"\uFF53\uFF54\uFF52\uFF41\u00DF\uFF45", "strasse", "strasse"},  // fullwidth, and ß folds to ss
    {"Stra\u00DFe", "strasse", "strasse"},
    {"\uFF21\uFF22\uFF23", "abc", "abc"},
    {"\u00C4rger", "\u00E4rger", "\u00E4rger"},
    {"\u041C\u0438\u0440", "\u043C\u0438\u0440", "\u043C\u0438\u0440"},  // Мир
    {"\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C3", "\u03C3\u03B1\u03C3"},  // ΣΑΣ
    {"\u03C2", "\u03C3", "\u03C3"},                            // final sigma folds to sigma
    {"\u0130", "i\u0307", "i\u0307"},                          // İ
    {"\u01C4", "d\u017E", "d\u017E"},                          // Ǆ: folded, then spelt out by NFKC
    {"\u212B", "\u00E5", "\u00E5"},                            // Angstrom sign: folds out of the symbol block
    {"A\u030A", "\u00E5", "\u00E5"},                           // decomposed: NFKC composes
    {"\uFB01le", "file", "file"},                              // ligature
    {"x\u00B2", "x2", "x2"},                                   // superscript
    {"\u2460", "1", "1"},                                      // ①: NFKC before the symbol check
    {"\u2100", "a/c", "a/c"},                                  // ℀
    {"a\u05D0", "a\u05D0", "a\u05D0"},                         // mixed directions: no bidi check
    {"soft\u00ADhyphen", "softhyphen", "softhyphen"},          // mapped to nothing
    {"zw\u200Bsp", "zwsp", "zwsp"},
    {"aaaaaaa\u3300", "aaaaaaa\u30A2\u30D1\u30FC\u30C8", "aaaaaaa\u30A2\u30D1\u30FC\u30C8"},  // 10 bytes to 19
    {"aaaaaa\u3300", nullptr, nullptr},                        // ㌀ spelt out: 9 bytes to 18, more than fits
    {"\u3300", nullptr, nullptr},
    {"a\u0587", "a\u0565\u0582", "a\u0565\u0582"},             // 3 bytes to 5 fits
    {"\u0587", nullptr, nullptr},                              // 2 bytes to 4 does not
    {"\u00BD", nullptr, nullptr},                              // ½: NFKC gives the fraction slash, a symbol
    {"\u2044", nullptr, nullptr},
    {"\u0221", nullptr, nullptr},                              // unassigned in Unicode 3.2
    {"two words", nullptr, nullptr},                           // space
    {"tab\there", nullptr, nullptr},                           // control
    {"nbsp\u00A0x", nullptr, nullptr},                         // non-ASCII space
    {"\u3000x", nullptr, nullptr},
    {"arrow\u2192", nullptr, nullptr},                         // symbol block
    {"priv\uE000", nullptr, nullptr},                          // private use
    {"bad\xC3", nullptr, nullptr},                             // truncated UTF-8
    {"bad\xFF", nullptr, nullptr},
    {"over\xC0\xAFlong", nullptr, nullptr},                    // overlong form
    {"surr\xED\xA0\x80", nullptr, nullptr},                    // encoded surrogate
    {"who?", "who?", nullptr},                                 // reserved in nicknames only
    {"x,y", "x,y", nullptr},
    {"a!*", "a!*", nullptr},
    {"\uFF20x", "@x", nullptr},                                // fullwidth @: reserved once normalized
    // Here unlike there: that server takes a name that prepares to nothing (its client ID then hashes the empty
    // nickname); here it is refused, as a name nobody could look up. It also reads "#a@b" as the channel "#a" of
    // the server "b"; here it is one channel name, "#a@b".
    {"", nullptr, nullptr},
    {"\u00AD", nullptr, nullptr},
    {"a@b", "a@b", nullptr},
};

TEST(NamePrep, PreparesNamesAsDeployedServersDo) {
  for (const Case& c : kCases) {
    auto channel = PrepareChannelName(c.input);
    auto identifier = PrepareIdentifier(c.input);
    EXPECT_EQ(channel.value_or("(refused)"), c.channel ? c.channel : "(refused)") << c.input;
    EXPECT_EQ(identifier.value_or("(refused)"), c.identifier ? c.identifier : "(refused)") << c.input;
  }
}

// Lookups compare prepared forms, so a prepared name must prepare to itself.
TEST(NamePrep, PreparedNamesStayAsTheyAre) {
  for (const Case& c : kCases) {
    if (auto once = PrepareChannelName(c.input)) {
      EXPECT_EQ(PrepareChannelName(*once), once) << c.input;
    }
    if (auto once = PrepareIdentifier(c.input)) {
      EXPECT_EQ(PrepareIdentifier(*once), once) << c.input;
    }
  }
}

// The limits count the bytes of the prepared form. (That server cuts longer names instead: nicknames to 127
// bytes, channel names to 255.)
TEST(NamePrep, LengthLimitsCountPreparedBytes) {
  EXPECT_TRUE(PrepareChannelName(std::string(256, 'c')));
  EXPECT_FALSE(PrepareChannelName(std::string(257, 'c')));
  EXPECT_TRUE(PrepareIdentifier(std::string(128, 'n')));
  EXPECT_FALSE(PrepareIdentifier(std::string(129, 'n')));
  std::string fullwidth;
  for (int i = 0; i < 128; ++i) fullwidth += "\uFF4E";  // 384 bytes that prepare to 128
  EXPECT_EQ(PrepareIdentifier(fullwidth), std::string(128, 'n'));
}

TEST(NamePrep, ReplacesEachCharacterThatKeepsANameFromPreparing) {
  const struct {
    const char* text;
    bool kept;
  } cases[] = {
      {" ", false},          {"!", true},            {"~", true},           {"\x7F", false},
      {"\u00A0", false},     {"\u00A1", true},       {"\u00AC", false},     {"\u00E9", true},
      {"\u00AD", true},      {"\u2460", true},       {"\u00BD", false},     {"\u3300", false},
      {"\u2BFF", false},     {"\u2C00", false},      {"\uD7A3", true},      {"\uD7A4", false},
      {"\uF900", true},      {"\uFFFD", false},      {"\U0001F600", false}, {"\U0001FFFF", false},
      {"\U00020000", true},  {"\U000EFFFD", false},  {"\U000F0000", false}, {"\U0010FFFF", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceProhibitedCharacters(c.text), c.kept ? c.text : "_") << c.text;
  }
}

// Whatever a client makes of a name by replacing what keeps it from preparing, a server accepts.
TEST(NamePrep, ReplacedNamesPassPreparation) {
  for (const char* text : {"my work", "a\tb\x7f", "price\xe2\x82\xac", "bad\xff", "sur\xed\xa0\x80", "caf\xc3\xa9",
                           "smile\U0001F600", "half\u00BD", "\u3300", "x\u0587\u0587\u0587"}) {
    EXPECT_TRUE(PrepareChannelName(ReplaceProhibitedCharacters(text))) << text;
  }
}

}  // namespace
}  // namespace silc::wire
