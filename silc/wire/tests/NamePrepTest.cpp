// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/NamePrep.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace silc::wire {
namespace {

struct Case {
  const char* input;
  const char* channel;     // nullptr: refused as a channel name
  const char* identifier;  // nullptr: refused as a nickname
};

const Case kCases[] = {
    {"Lobby", "lobby", "lobby"},
    {"#Work-Dir_1", "#work-dir_1", "#work-dir_1"},
    {"\xC3\x84rger", "\xC3\xA4rger", "\xC3\xA4rger"},          // Ärger: Latin-1 upper case folds
    {"Stra\xC3\x9F" "e", "strasse", "strasse"},                // ß folds to ss
    {"\xD0\x9C\xD0\xB8\xD1\x80", "\xD0\xBC\xD0\xB8\xD1\x80", "\xD0\xBC\xD0\xB8\xD1\x80"},  // Мир
    {"soft\xC2\xADhyphen", "softhyphen", "softhyphen"},        // mapped to nothing
    {"two words", nullptr, nullptr},                           // space
    {"tab\there", nullptr, nullptr},                           // control
    {"nbsp\xC2\xA0x", nullptr, nullptr},                       // non-ASCII space
    {"arrow\xE2\x86\x92", nullptr, nullptr},                   // symbol block
    {"priv\xEE\x80\x80", nullptr, nullptr},                    // private use
    {"bad\xC3", nullptr, nullptr},                             // truncated UTF-8
    {"over\xC0\xAFlong", nullptr, nullptr},                    // overlong form
    {"surr\xED\xA0\x80", nullptr, nullptr},                    // encoded surrogate
    {"", nullptr, nullptr},
    {"\xC2\xAD", nullptr, nullptr},                            // empty once mapped
    {"who?", "who?", nullptr},                                 // reserved in nicknames only
    {"a@b", "a@b", nullptr},
    {"x,y", "x,y", nullptr},
};

TEST(NamePrep, FoldsAndRefusesAsProfilesSay) {
  for (const Case& c : kCases) {
    auto channel = PrepareChannelName(c.input);
    auto identifier = PrepareIdentifier(c.input);
    EXPECT_EQ(channel.value_or("(refused)"), c.channel ? c.channel : "(refused)") << c.input;
    EXPECT_EQ(identifier.value_or("(refused)"), c.identifier ? c.identifier : "(refused)") << c.input;
  }
}

TEST(NamePrep, LengthLimitsCountBytes) {
  EXPECT_TRUE(PrepareChannelName(std::string(256, 'c')));
  EXPECT_FALSE(PrepareChannelName(std::string(257, 'c')));
  EXPECT_TRUE(PrepareIdentifier(std::string(128, 'n')));
  EXPECT_FALSE(PrepareIdentifier(std::string(129, 'n')));
}

TEST(NamePrep, KnowsTheEdgesOfTheProhibitedRanges) {
  const struct {
    char32_t codePoint;
    bool prohibited;
  } cases[] = {{0x20, true},     {0x21, false},    {0x7E, false},   {0x7F, true},     {0xA0, true},
               {0xA1, false},    {0xE9, false},    {0x2BFF, true},  {0x2C00, false},  {0xD7A3, false},
               {0xD7A4, true},   {0xF900, false},  {0xFFFE, true},  {0x1FFFF, true},  {0x20000, false},
               {0xEFFFD, false}, {0xF0000, true},  {0x10FFFF, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsProhibitedCharacter(c.codePoint), c.prohibited) << std::hex << static_cast<std::uint32_t>(c.codePoint);
  }
}

// Whatever a client makes of a name by replacing what is prohibited, a server accepts.
TEST(NamePrep, ReplacedNamesPassPreparation) {
  for (const char* text : {"my work", "a\tb\x7f", "price\xe2\x82\xac", "bad\xff", "sur\xed\xa0\x80", "caf\xc3\xa9"}) {
    EXPECT_TRUE(PrepareChannelName(ReplaceProhibitedCharacters(text))) << text;
  }
}

}  // namespace
}  // namespace silc::wire
