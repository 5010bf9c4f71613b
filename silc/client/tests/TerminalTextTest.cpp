// SPDX-License-Identifier: Apache-2.0
#include "silc/client/TerminalText.h"

#include <gtest/gtest.h>

namespace silc::client {
namespace {

TEST(TerminalText, ControlCharactersBecomeQuestionMarksAndTextStaysAsItIs) {
  const struct {
    std::string text;
    std::string masked;
  } cases[] = {
      {"plain text, caf\xc3\xa9 \xe2\x82\xac", "plain text, caf\xc3\xa9 \xe2\x82\xac"},
      {"tab\tkept", "tab\tkept"},
      {"\x1b]0;owned\x07title", "?]0;owned?title"},          // window title
      {"\x1b[31mred\x1b[0m", "?[31mred?[0m"},                 // colour
      {std::string("nul\0bell\x07" "del\x7f", 13), "nul?bell?del?"},
      {"one\nline\r", "one?line?"},                          // a peer cannot start a line of its own
      {"c1 csi \xc2\x9b" "2J, nel \xc2\x85, end \xc2\x80\xc2\x9f", "c1 csi ?2J, nel ?, end ??"},
      {"latin \xc2\xa0\xc2\xbf", "latin \xc2\xa0\xc2\xbf"},   // U+00A0 and up are characters
      {"cut \xc2", "cut \xc2"},                               // no C1 behind it: left for the terminal
      {"raw \x9b", "raw \x9b"},                               // not UTF-8 for a C1 control
  };
  for (const auto& c : cases) EXPECT_EQ(MaskControlCharacters(c.text), c.masked) << c.text;
}

TEST(TerminalText, LineEndsCanBeKept) {
  EXPECT_EQ(MaskControlCharacters("a\nb\r\n\x1b", LineEnds::Keep), "a\nb?\n?");
}

}  // namespace
}  // namespace silc::client
