// SPDX-License-Identifier: Apache-2.0
// The direct reader of plain chunk text against the engine's parser: where it reads a text it builds the very
// tree the engine builds, places included; every text it declines goes to the engine.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "xml/XmlNesting.h"
#include "xml/XmlNode.h"
#include "xml/XmlPlainRead.h"
#include "xml/tests/EngineStreams.h"

namespace Kestrova {
namespace {

// The engine's reading of `text` as ReadXml gives it: UTF-8 behind a byte order mark.
std::string EngineDump(std::string_view text) {
  TiXmlDocument document;
  document.Parse(("\xEF\xBB\xBF" + std::string(text)).c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  return testing::Dump(document);
}

TEST(XmlPlainRead, BuildsTheEnginesTreeFromPlainText) {
  const std::string_view texts[] = {
      "<r/>", "<r />", "<r></r>", "<r>x</r>", "<r>  two   words  </r>", "<r>   </r>", "<r a=\"1\"/>",
      "<r a=\"\" b=\"two words\"   c=\"x>y\"/>",
      "<chunk id=\"{6B535300-0000-4000-8000-0000000000BE}\" from=\"==7F00\">payload text payload</chunk>",
      "<r><a n=\"0\">value text</a><a n=\"1\">value text</a><b /></r>", "<r>head <a/> middle <b>in</b> tail</r>",
      "<a.b-c:d_e><_x/></a.b-c:d_e>", "<r><r><r>deep</r></r></r>", "<R>case</R>", "<r>a > b = c / d ' \"</r>",
  };
  for (std::string_view text : texts) {
    TiXmlDocument document;
    ASSERT_EQ(ReadPlainXml(text, 100, document), PlainReading::kRead) << text;
    EXPECT_EQ(testing::Dump(document), EngineDump(text)) << text;
  }
}

TEST(XmlPlainRead, DeclinesWhatIsNotPlain) {
  using namespace std::string_literals;
  const std::string texts[] = {
      "", "x", " <r/>", "<r/> ", "<r/><r/>", "<r>x</r>tail", "<r>", "<r>x", "<r></s>", "<r></r >", "<r></R>",
      "<r>&amp;</r>", "<r a=\"&#65;\"/>", "<r a='1'/>", "<r a=\"&gt\"/>", "<r a=1/>", "<r a = \"1\"/>", "<r a=\"1\"b=\"2\"/>",
      "<r a=\"1\" a=\"2\"/>", "<r a=\"<\"/>", "<r\ta=\"1\"/>", "<r>a\nb</r>", "<r>a\tb</r>", "<r>\r</r>",
      "<r><!-- c --></r>", "<r><![CDATA[x]]></r>", "<?xml version=\"1.0\"?><r/>", "<r><?pi?></r>", "<!x><r/>",
      "<1/>", "< r/>", "<r/ >", "<r>caf\xC3\xA9</r>", "<\xC3\xA9/>", "\xEF\xBB\xBF<r/>", "<r>\x7F</r>",
      "<r>a\0b</r>"s,
  };
  for (const std::string& text : texts) {
    TiXmlDocument document;
    EXPECT_EQ(ReadPlainXml(text, 100, document), PlainReading::kNotPlain) << text;
    EXPECT_EQ(document.FirstChild(), nullptr) << text;
  }
}

// The plain reader refuses what the nesting check refuses, with no tree.
TEST(XmlPlainRead, RefusesTextNestedDeeperThanTheLimit) {
  auto repeat = [](std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::string texts[] = {repeat("<n>", 100) + "x" + repeat("</n>", 100),
                               repeat("<n>", 101) + repeat("</n>", 101),
                               repeat("<n>", 99) + "<e/>" + repeat("</n>", 99),
                               repeat("<n>", 100) + "<e />" + repeat("</n>", 100),
                               "<r>" + repeat("<a><b/></a>", 60) + "</r>"};
  for (const std::string& text : texts) {
    TiXmlDocument document;
    const PlainReading reading = ReadPlainXml(text, kMaxXmlNesting, document);
    EXPECT_NE(reading, PlainReading::kNotPlain) << text;
    EXPECT_EQ(reading == PlainReading::kTooDeep, !WithinNestingLimit(text)) << text;
    EXPECT_EQ(document.FirstChild() != nullptr, reading == PlainReading::kRead) << text;
  }
}

TEST(XmlPlainRead, WhiteSpaceStaysAsTheEngineLeavesIt) {
  const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
  TiXmlBase::SetCondenseWhiteSpace(false);
  TiXmlDocument document;
  EXPECT_EQ(ReadPlainXml("<r> a  b </r>", 100, document), PlainReading::kNotPlain);
  TiXmlBase::SetCondenseWhiteSpace(condensed);
}

// Random texts from plain pieces: many are plain, and wherever the direct reader takes one, the trees agree.
TEST(XmlPlainRead, ReadsRandomPlainMarkupAsTheEngine) {
  const std::string_view pieces[] = {"<a>", "</a>", "<a/>", "<b x=\"1\">", "</b>", "<b />", " ", "  ", "word",
                                     "<c y=\"\" z=\"v w\">", "</c>", "x", ">", "/", "=", "\"", "<", "<a x=\"1\" x=\"2\">"};
  std::mt19937 random(5);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1), count(0, 12);
  int taken = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = "<r>";
    for (std::size_t n = count(random); n > 0; --n) text += pieces[piece(random)];
    text += "</r>";
    TiXmlDocument document;
    if (ReadPlainXml(text, 100, document) != PlainReading::kRead) continue;
    ++taken;
    ASSERT_EQ(testing::Dump(document), EngineDump(text)) << text;
  }
  EXPECT_GT(taken, 1000);
}

}  // namespace
}  // namespace Kestrova
