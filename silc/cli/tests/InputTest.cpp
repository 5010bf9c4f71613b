// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "silc/cli/InputCommand.h"
#include "silc/cli/InputLines.h"

namespace silc::cli {
namespace {

// Every piece the input gives once fed `chunks` one after another, as "text" or "+text" for a piece that goes on
// with the line before it.
std::vector<std::string> Pieces(std::size_t max, const std::vector<std::string>& chunks, bool end) {
  InputLines input(max);
  std::vector<std::string> pieces;
  for (const std::string& chunk : chunks) {
    input.Feed(chunk);
    while (auto piece = input.Next()) pieces.push_back((piece->opensLine ? "" : "+") + piece->text);
  }
  if (end) input.End();
  while (auto piece = input.Next()) pieces.push_back((piece->opensLine ? "" : "+") + piece->text);
  EXPECT_EQ(input.Ended(), end);
  return pieces;
}

TEST(InputLines, CutsLinesAsTheyArriveAndLongOnesBetweenCharacters) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(Pieces(8, {"one\ntw", "o\r\n\nthree"}, false), (Lines{"one", "two", ""}));
  EXPECT_EQ(Pieces(8, {"one\ntw", "o\r\n\nthree"}, true), (Lines{"one", "two", "", "three"}));
  EXPECT_EQ(Pieces(8, {"12345678\n"}, true), (Lines{"12345678"}));           // exactly the limit: one piece
  EXPECT_EQ(Pieces(8, {"123456789\nx\n"}, true), (Lines{"12345678", "+9", "x"}));
  EXPECT_EQ(Pieces(4, {"aaaaaaaaaa"}, false), (Lines{"aaaa", "+aaaa"}));     // held no longer than a piece
  // "é" is two bytes, "€" three: a piece never ends inside one.
  EXPECT_EQ(Pieces(4, {"abc\u00e9d\n"}, true), (Lines{"abc", "+\u00e9d"}));
  EXPECT_EQ(Pieces(4, {"a\u20ac\u20ac\n"}, true), (Lines{"a\u20ac", "+\u20ac"}));
  EXPECT_EQ(Pieces(4, {"\xff\xff\xff\xff\xff\n"}, true), (Lines{"\xff\xff\xff\xff", "+\xff"}));  // not UTF-8
  EXPECT_EQ(Pieces(4, {"\x80\x80\x80\x80\x80\n"}, true), (Lines{"\x80\x80\x80\x80", "+\x80"}));
  EXPECT_EQ(Pieces(8, {}, true), Lines{});
}

TEST(InputCommand, TellsLinesFromCommands) {
  using Kind = InputCommand::Kind;
  const struct {
    const char* line;
    Kind kind;
    const char* name;
    const char* text;  // for Bad: a part of the message
  } cases[] = {
      {"", Kind::Nothing, "", ""},
      {"hello there", Kind::Say, "", "hello there"},
      {" /not a command", Kind::Say, "", " /not a command"},
      {"//nick is a word", Kind::Say, "", "/nick is a word"},
      {"/nick bob", Kind::Nick, "bob", ""},
      {"/NICK \uFF42\uFF4F\uFF42", Kind::Nick, "\uFF42\uFF4F\uFF42", ""},
      {"/nick", Kind::Bad, "", "usage: /nick NAME"},
      {"/nick two words", Kind::Bad, "", "usage: /nick NAME"},
      {"/nick who?", Kind::Bad, "", "is not a nickname servers accept"},
      {"/msg bob  hi  there ", Kind::Msg, "bob", "hi  there "},
      {"/msg\tbob\tx", Kind::Msg, "bob", "x"},
      {"/msg bob", Kind::Bad, "", "usage: /msg NICK TEXT"},
      {"/names", Kind::Names, "", ""},
      {"/names #other", Kind::Bad, "", "usage: /names"},
      {"/quit", Kind::Quit, "", ""},
      {"/Quit see you", Kind::Quit, "", "see you"},
      {"/join #x", Kind::Bad, "", "unknown command /join; the commands are"},
      {"/", Kind::Bad, "", "unknown command /;"},
  };
  for (const auto& c : cases) {
    const InputCommand command = ParseInputLine(c.line);
    EXPECT_EQ(command.kind, c.kind) << c.line;
    EXPECT_EQ(command.name, c.name) << c.line;
    if (c.kind == Kind::Bad) EXPECT_NE(command.text.find(c.text), std::string::npos) << c.line << ": " << command.text;
    else EXPECT_EQ(command.text, c.text) << c.line;
  }
}

}  // namespace
}  // namespace silc::cli
