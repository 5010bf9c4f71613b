// SPDX-License-Identifier: Apache-2.0
// The nesting limit: how the scan counts, the tricks that must not hide nesting from it, and a deeply nested
// chunk, which the engine alone cannot survive on a small thread stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "xml/XmlNesting.h"
#include "xml/XmlNode.h"
#include "xml/XmlText.h"
#include "xml/tests/EngineStreams.h"

namespace Kestrova {
namespace {

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

std::string Nested(std::size_t depth) { return Repeat("<n>", depth) + "x" + Repeat("</n>", depth); }

TEST(XmlNesting, CountsOpenElements) {
  const struct {
    std::string text;
    bool withinThree;
  } cases[] = {
      {Nested(3), true},
      {Nested(4), false},
      {"<a><b><c/></b></a>", true},
      {"<a><b><c><d/></c></b></a>", false},
      {"<a>" + Repeat("<b><c>x</c></b>", 50) + "</a>", true},
      {"<a><b/><b x='1' /><b x=\"/\"/><b x=x/></a>", true},
      // Markup that opens nothing.
      {"<?xml version='1.0'?><!DOCTYPE a><a><b><?p x?><!--<c><c>--><![CDATA[<c><c>]]></b></a>", true},
      {"<a><b x='1'>" + Repeat("<!-- <c> -->", 9) + "</b></a>", true},
      // Closing tags never give credit: extra ones at the top do not make room for deeper nesting.
      {"</x></x></x>" + Nested(4), false},
      // Tags the engine takes for unknown markup open nothing.
      {"<a><b><1>", true},
      {"<a><b><1><2><_c>", true},
      {"<a><b><_c><d", false},
  };
  for (const auto& c : cases) EXPECT_EQ(WithinNestingLimit(c.text, 3), c.withinThree) << c.text;
}

// What quoted values, comments, character data and other markup hold opens nothing, exactly where the parser
// takes it for part of them; where they end for the parser, what follows counts.
TEST(XmlNesting, FollowsTheParserThroughQuotesCommentsAndOtherMarkup) {
  const std::string deep = "<a><a><a>";
  const struct {
    std::string text;
    bool withinTwo;
  } cases[] = {
      {"<r a=\"x>y\" b='1>2'><c/></r>", true},
      {"<r a='" + deep + "' b=\"" + deep + "\"/>", true},
      {"<r a='\"'><b c=\"'\"/></r>", true},
      {"<r a='/>'>" + deep, false},
      {"<r><!-->" + deep + "--></r>", true},
      {"<r><!--->" + deep + "--></r>", true},
      {"<r><!---->" + deep + "</r>", false},
      {"<r><![CDATA[" + deep + "]]></r>", true},
      {"<r><![CDATA[ ]] ]>" + deep + "]]></r>", true},
      {"<r><![CDATA[]]>" + deep + "</r>", false},
      // Texts the engine's stream reader cuts elsewhere than the parser: what ReadXml parses is the prefix that
      // reader collects, and only the parser's tokens count in it.
      {"<a x='>'/><a x='>'/><a x='>'/><a x='>'/>", true},
      {"<r a='/>'><b/></r>", true},
      {"<r><!--></r>--><a/></r>", true},
      {"<r><!---></r>--><a/></r>", true},
      {"<a <b>", true},
      {"<r></r<![CDATA[>", true},
      {"<r><!DOCTYPE x [<!ELEMENT r ANY>]></r>", true},
      // Processing instructions and other markup end at their first '>', quotes or not.
      {"<r><?p a='?>" + deep + "'?></r>", false},
      {"<r><!DOCTYPE x [<!ELEMENT r ANY>]>" + deep + "</r>", false},
      {"<r><!DOCTYPE x '>" + deep + "'></r>", false},
      // The declaration quotes only the values of version, encoding and standalone.
      {"<?xml version='>" + deep + "'?><r/>", true},
      {"<?XML Encoding = \"?>" + deep + "\" STANDALONE='>" + deep + "'?><r/>", true},
      {"<?xml other='>" + deep + "'?><r/>", false},
      {"<?xml versionx='>" + deep + "'?><r/>", true},
      {"<?xml xversion='>" + deep + "'?><r/>", false},
      // Byte order marks are white space in UTF-8 only; in other text they are bytes like any other.
      {"<?xml \xEF\xBB\xBFversion='>" + deep + "'?><r/>", true},
      {"<?xml \xEF\xBB\xBFversion='>" + deep + "'?><r>\xFF</r>", false},
      // A character reference runs to the first ';' after it when only digits stand before that ';'.
      {"<r>&#x" + deep + "&#x41;</r>", true},
      {"<r>&#" + deep + "&#65;</r>", true},
      {"<r a='&#x' b='" + deep + "&#x41;'/>", true},
      {"<r>&#x" + deep + "&#x4g;</r>", true},  // the parser stops at the reference
      {"<r>&#X" + deep + "&#X41;</r>", true},
      {"<r>&#" + deep + "&#x41;</r>", true},
      {"<r>&amp;" + deep + "</r>", false},
      {"<r>&#65;" + deep + "</r>", false},
      {"<r a='&x;' b=\"&#x41;\">" + deep, false},
      // At the top level the parser stops at text, and where a construct does not end.
      {"x" + deep, true},
      {"\xEF\xBB\xBF" + deep, false},
      {"\xFF" + deep, true},
      {"<!-- " + deep, true},
      {"<r a='" + deep, true},
      {"<r/>" + deep, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithinNestingLimit(c.text, 2), c.withinTwo) << c.text;
    EXPECT_EQ(testing::ParsedDepth(c.text) <= 2, c.withinTwo) << c.text;
  }
}

// Random texts of markup, in UTF-8 and not: the scan never counts less than the depth the parser reaches, and
// where the parser meets no fault it counts exactly that.
TEST(XmlNesting, CountsWhatTheParserReaches) {
  const std::string_view pieces[] = {"<a>", "</a>", "<a/>", "<a x='", "'", "\"", ">", "/>", "<!--", "-->", "<!-->",
                                     "<![CDATA[", "]]>", "<?", "?>", "<!", "x", " ", "<", "/", "-", "=", "<b ",
                                     "a=\"1\"", "</", "<?xml ", "version=", "encoding ", "\xC3\xA9", "\xE9",
                                     "\xEF\xBB\xBF", "&#x41;", "&#;", "&", "&#x", "&#", "4;", "<_c>", "<1>", "\n"};
  std::mt19937 random(5);
  for (int trial = 0; trial < 30000; ++trial) {
    std::string text;
    for (std::uint32_t n = 1 + random() % 30; n > 0; --n) text += pieces[random() % std::size(pieces)];
    bool fault = false;
    const std::size_t depth = testing::ParsedDepth(text, &fault);
    if (depth > 0) {
      ASSERT_FALSE(WithinNestingLimit(text, depth - 1)) << text;
    }
    if (!fault) {
      ASSERT_TRUE(WithinNestingLimit(text, depth)) << text;
    }
  }
}

// Random texts from pieces of markup: whatever the scan lets through, the engine builds no deeper.
TEST(XmlNesting, AcceptedTextNeverBuildsDeeperThanTheLimit) {
  const std::string_view pieces[] = {"<a>", "</a>", "<a/>", "<a x='", "'", "\"", ">", "/>", "<!--", "-->",
                                     "<![CDATA[", "]]>", "<?", "?>", "<!", "x", " ", "<", "/", "-", "=", "<b ",
                                     "a=\"1\"", "</", "<?xml ", "version=", "\xC3\xA9"};
  std::mt19937 random(7);
  constexpr std::size_t kLimit = 2;
  for (int trial = 0; trial < 20000; ++trial) {
    std::string text;
    for (std::uint32_t n = 1 + random() % 30; n > 0; --n) text += pieces[random() % std::size(pieces)];
    if (!WithinNestingLimit(text, kLimit)) continue;
    auto doc = MakeXml<TiXmlDocument>();
    ReadXml(text.data(), text.size(), *doc);
    ASSERT_LE(testing::TreeDepth(*doc), kLimit) << text;
  }
}

TEST(XmlNesting, TheEngineWritesWhatTheScanAccepts) {
  auto doc = MakeXml<TiXmlDocument>();
  TiXmlNode* root = doc->LinkEndChild(new TiXmlElement("r"));
  static_cast<TiXmlElement*>(root)->SetAttribute("q", "<a> \"'/> -->");
  root->LinkEndChild(new TiXmlText("<b> </c> />"));
  root->LinkEndChild(new TiXmlComment(" <d> "));
  EXPECT_TRUE(WithinNestingLimit(WriteXml(*doc), 1));
}

// Runs `work` on a thread with a stack of `bytes`.
void OnSmallStack(std::size_t bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

constexpr std::size_t kSmallStack = 64 * 1024;

std::string DeepChunk() {
  std::ifstream file(KSS_XML_FIXTURES "/deep_chunk.xml");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(XmlNestingDeathTest, DeepChunkOverflowsTheEngineOnASmallStack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string chunk = DeepChunk();
  ASSERT_GT(chunk.size(), 1000u);
  EXPECT_DEATH(OnSmallStack(kSmallStack,
                            [&chunk] {
                              TiXmlDocument doc;
                              std::istringstream in(chunk);
                              in >> doc;
                            }),
               "");
}

TEST(XmlNesting, DeepChunkIsRefusedBeforeTheEngineRecurses) {
  const std::string chunk = DeepChunk();
  auto doc = MakeXml<TiXmlDocument>();
  bool read = true;
  OnSmallStack(kSmallStack, [&] { read = ReadXml(chunk.data(), chunk.size(), *doc); });
  EXPECT_FALSE(read);
  EXPECT_EQ(doc->FirstChild(), nullptr);
}

TEST(XmlNesting, ChunkAtTheLimitIsReadCopiedWrittenAndDeletedOnASmallStack) {
  const std::string chunk = "<chunk id='1'>" + Nested(kMaxXmlNesting - 1) + "</chunk>";
  const std::string deeper = "<chunk id='1'>" + Nested(kMaxXmlNesting) + "</chunk>";
  std::string written;
  OnSmallStack(kSmallStack, [&] {
    auto doc = MakeXml<TiXmlDocument>();
    ASSERT_TRUE(ReadXml(chunk.data(), chunk.size(), *doc));
    auto copy = MakeXml<TiXmlDocument>();
    NodeFace(copy.get())->InsertEndChild(NodeFace(doc->RootElement()));
    written = WriteXml(*copy);
    EXPECT_FALSE(ReadXml(deeper.data(), deeper.size(), *doc));
  });
  EXPECT_EQ(written, "<chunk id=\"1\">" + Nested(kMaxXmlNesting - 1) + "</chunk>");
}

}  // namespace
}  // namespace Kestrova
