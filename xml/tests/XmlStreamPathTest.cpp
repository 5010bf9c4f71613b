// SPDX-License-Identifier: Apache-2.0
// The reader of xml/XmlText.h against the engine's stream input operator it stands in for: the same prefix
// collected, the same nodes, places and error state, and the writer against the stream output operator.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "xml/XmlNode.h"
#include "xml/XmlStreamEnd.h"
#include "xml/XmlText.h"
#include "xml/tests/EngineStreams.h"

namespace Kestrova {
namespace {

using testing::Dump;

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

std::string Fixture(const char* name) {
  std::ifstream in(std::string(KSS_XML_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Both readers over `text`; the stream reader's prefix too, unless the engine would fail an assertion on it.
void ExpectSameReading(std::string_view text) {
  const std::string_view beforeNul = text.substr(0, text.find('\0'));
  if (const auto length = StreamedLength(beforeNul)) {
    EXPECT_EQ(beforeNul.substr(0, *length), testing::EngineStreamedPrefix(beforeNul)) << text;
  }
  auto expected = MakeXml<TiXmlDocument>();
  auto actual = MakeXml<TiXmlDocument>();
  const bool expectedResult = testing::ReadXmlThroughStream(text.data(), text.size(), *expected);
  EXPECT_EQ(ReadXml(text.data(), text.size(), *actual), expectedResult) << text;
  EXPECT_EQ(Dump(*actual), Dump(*expected)) << text;
  EXPECT_EQ(WriteXml(*actual), testing::WriteXmlThroughStream(*expected)) << text;
  if (const TiXmlElement* root = actual->RootElement()) {
    EXPECT_EQ(WriteXml(*root), testing::WriteXmlThroughStream(*root)) << text;
  }
}

TEST(XmlStreamPath, ReadsTrickyTextsAsTheStreamOperator) {
  using namespace std::string_literals;
  const std::string texts[] = {
      // Declarations and what may stand before the root.
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>a</r>", "<?XmL version='1.0'?><r/>", "  \t\n<r/>",
      "<?xml?>junk<r/>", "<?xml?>>", "junk<r/>", "<?pi x?><!DOCTYPE r><r/>", "\xEF\xBB\xBF<r>&#233;</r>",
      "\xEF\xBB\xBF\xEF\xBB\xBF<r/>",
      // Comments, including ones that hold markup or end early.
      "<!-- c --><r/>", "<!-- a > b --><r>x</r>", "<r><!-- <x> --></r>", "<r><!-- a > b --><a/></r>",
      "<!----><r/>", "<!--><r/>", "<r><!---></r>--></r>", "<!- x -><r/>", "<r><!-- unclosed",
      // Character data.
      "<r><![CDATA[ <a> & </a> ]]></r>", "<r><![CDATA[]]></r>", "<r><![CDATA[ ] ]] ]>]]></r>",
      "<![CDATA[x]]><r/>", "<![CDATA[ a>b ]]><r/>", "<r><![CDATA[ open", "<r><![CDATA[x]]]></r>",
      "<r><![CDATA>x</r>", "<r><![cdata[x]]></r>",
      // Quotes holding '>' or '/>', and a '<' inside a tag.
      "<r a='>'/>", "<r a=\"/>\"><b/></r>", "<r a='x'>t</r>", "<a <b>", "<r></r<![CDATA[>",
      // Nesting: same-name elements, closing tags of other names, self-closing roots.
      "<a><a><a/></a></a><a/>", "<a><b></c></a>", "<r/>", "<r />", "<r/ >x</r>", "<r></r>", "<r><a/><a /></r>",
      "<a><b><c>x</c></b></a>" + Repeat("<a/>", 3),
      // What follows the root.
      "<r>x</r>trailing<b/>", "<r>x</r>   ", "<r/>\0<x/>"s, "<r>a\0b</r>"s,
      // Truncated and malformed.
      "", "no markup", "<", "<r", "<r a='1", "<?xml", "<r><a>text", "</r>", "<r></x>", "<r><a></r>", "<1>x</1>",
      "<>", "< r/>", "<r>< /r></r>", "<r></ r>", "<r><1><2></r>", "<r a=1/>", "<r a='1' a='2'/>", "<r>x</r",
      "<r\n>\r\n x \r</r\n>", "<_a/>", "<\xC3\xA9>x</\xC3\xA9>", "<R>x</R>", "<r><?xml v?></r>",
      "<r><!DOCTYPE x></r>", "<r><!x></r>", "<r>&</r>", "<r>a<</r>",
      // Entities and character references, also above 127.
      "<r a='&amp;&lt;&gt;&quot;&apos;'>&lt;&gt;&amp;&quot;&apos;&unknown;&#;</r>",
      "<r>&#65;&#x42;&#233;&#x20AC;&#x1F600;&#1114111;&#x110000;</r>", "<r a='&#xE9;'/>",
      "<r>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80</r>", "<r>\xE9</r>",
      // Text that is not UTF-8, declared or not, and quoted '>' the stream reader takes for the end of a tag.
      "<?xml version='1.0' encoding='ISO-8859-1'?><r a='M\xFCller'>&#252;&#x20AC;</r>", "<r a='\xFF'>\xC3</r>\xFF",
      "\xEF\xBB\xBF<r>\xE9</r>", "<?xml version='1.0' encoding='UTF-8'?><r>\xF0</r></r>", "<r a='x>y' b=\"1>2\"/>",
      "<r a='x>y'><b/></r>", "<chunk id='1' a='1", "<r><a>&#x<b>&#x41;</a></r>",
      // As deep as the limit allows, and the deeply nested chunk.
      Repeat("<n>", 100) + "x" + Repeat("</n>", 100), Repeat("<n>", 101) + Repeat("</n>", 101),
      Fixture("deep_chunk.xml"),
  };
  for (const std::string& text : texts) ExpectSameReading(text);
}

// Random texts from pieces of markup: whatever they hold, both readers agree.
TEST(XmlStreamPath, ReadsRandomMarkupAsTheStreamOperator) {
  const std::string_view pieces[] = {"<a>", "</a>", "<a/>", "<a x='", "'", "\"", ">", "/>", "<!--", "-->",
                                     "<![CDATA[", "]]>", "<?", "?>", "<!", "x", " ", "<", "/", "-", "=", "<b ",
                                     "a=\"1\"", "</", "<?xml ", "version=", "\xC3\xA9", "&amp;", "&#233;", "\n",
                                     "]", "[", "<B>", "</ b>", "&", ";", "\xFC", "&#x", "41;"};
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1), count(1, 40);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    for (std::size_t n = count(random); n > 0; --n) text += pieces[piece(random)];
    ExpectSameReading(text);
  }
}

// Trees built through the engine's interface, with names and values no parser would give: written exactly as the
// stream operator writes them.
TEST(XmlStreamPath, WritesBuiltTreesAsTheStreamOperator) {
  const std::string values[] = {"", "plain", "two  words", "a\"b", "it's", "a\"b'c", "&amp;", "&#x41;", "&#x",
                                "<b>", "\t\n\r", "\x01", "caf\xC3\xA9", "\x7F", "==clientID==", "a=b", "]]>"};
  std::mt19937 random(3);
  std::uniform_int_distribution<std::size_t> value(0, std::size(values) - 1), kind(0, 7);
  for (int round = 0; round < 3000; ++round) {
    auto root = MakeXml<TiXmlElement>(values[value(random)]);
    std::vector<TiXmlElement*> elements{root.get()};
    for (int n = 0; n < 12; ++n) {
      TiXmlElement& parent = *elements[random() % elements.size()];
      const std::string& v = values[value(random)];
      switch (kind(random)) {
        case 0:
          if (!v.empty() && !parent.Attribute(v)) parent.SetAttribute(v, values[value(random)]);
          break;
        case 1: elements.push_back(static_cast<TiXmlElement*>(parent.LinkEndChild(new TiXmlElement(v)))); break;
        case 2: parent.LinkEndChild(new TiXmlComment(v.c_str())); break;
        case 3: {
          auto* cdata = new TiXmlText(v);
          cdata->SetCDATA(true);
          parent.LinkEndChild(cdata);
          break;
        }
        case 4: parent.LinkEndChild(new TiXmlUnknown())->SetValue(v); break;
        case 5: parent.LinkEndChild(new TiXmlDeclaration("1.0", v, "")); break;
        default: parent.LinkEndChild(new TiXmlText(v)); break;
      }
    }
    ASSERT_EQ(WriteXml(*root), testing::WriteXmlThroughStream(*root)) << testing::WriteXmlThroughStream(*root);
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlComment("before"));
    document.LinkEndChild(root.release());
    document.LinkEndChild(new TiXmlElement("after"));
    ASSERT_EQ(WriteXml(document), testing::WriteXmlThroughStream(document));
  }
}

TEST(XmlStreamPath, ReportsWhereTheEngineReaderWouldFailAnAssertion) {
  const std::string_view texts[] = {"<r></r<![CDATA[>", "<r><a>< /x <![CDATA[", "<r>x</<![CDATA[ ]]></r>"};
  for (std::string_view text : texts) {
    EXPECT_EQ(StreamedLength(text), std::nullopt) << text;
    auto doc = MakeXml<TiXmlDocument>();
    EXPECT_FALSE(ReadXml(text.data(), text.size(), *doc)) << text;
    EXPECT_EQ(doc->FirstChild(), nullptr);
  }
}

}  // namespace
}  // namespace Kestrova
