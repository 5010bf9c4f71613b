// SPDX-License-Identifier: Apache-2.0
// The "==clientID==" rewriting: text replacement, the walk over a chunk, and a chunk's round trip.
#include <gtest/gtest.h>

#include <string>

#include "ContainerImplementations/Substitution.h"
#include "xml/XmlNode.h"
#include "xml/XmlText.h"

namespace Kestrova {
namespace {

SubstitutionMap Sending(const std::string& identity) { return {{"==clientID==", "==" + identity}}; }
SubstitutionMap Receiving(const std::string& identity) { return {{"==" + identity, "==clientID=="}}; }

std::string Replaced(std::string text, const SubstitutionMap& map) {
  ReplaceAll(text, map);
  return text;
}

TEST(ReplaceAll, RewritesEveryOccurrence) {
  const struct {
    const char* text;
    SubstitutionMap map;
    const char* result;
  } cases[] = {
      {"a==clientID==b", Sending("X"), "a==Xb"},
      {"==clientID====clientID==", Sending("X"), "==X==X"},
      {"plain", Sending("X"), "plain"},
      {"", Sending("X"), ""},
      {"==X", Receiving("X"), "==clientID=="},
      {"==XY", Receiving("X"), "==clientID==Y"},
      {"x==X==X", Receiving("X"), "x==clientID====clientID=="},
      // Pairs run in ascending key order, each over the whole text.
      {"ab", {{"b", "c"}, {"a", "b"}}, "cc"},
  };
  for (const auto& c : cases) EXPECT_EQ(Replaced(c.text, c.map), c.result) << c.text;
}

TEST(ReplaceAll, EndsWhenTheReplacementContainsItsKey) {
  // With an empty identity the receive pair is "==" to "==clientID==": the search goes on after each
  // replacement, so neither loops nor rewrites what it inserted.
  EXPECT_EQ(Replaced("a==b", Receiving("")), "a==clientID==b");
  EXPECT_EQ(Replaced("====", Receiving("")), "==clientID====clientID==");
  EXPECT_EQ(Replaced("==clientID==", Receiving("")), "==clientID==clientID==clientID==");
  EXPECT_EQ(Replaced("abab", {{"ab", "xab"}}), "xabxab");
  EXPECT_EQ(Replaced("aaa", {{"a", "aa"}}), "aaaaaa");
}

TEST(ReplaceAll, EmptyKeyReplacesNothing) { EXPECT_EQ(Replaced("text", {{"", "z"}}), "text"); }

XmlDocumentPtr Read(const std::string& text) {
  auto doc = MakeXml<TiXmlDocument>();
  EXPECT_TRUE(ReadXml(text.data(), text.size(), *doc));
  return doc;
}

TEST(SubstitutePlaceholders, RewritesAttributeValuesAndTextOnly) {
  auto doc = Read(
      "<chunk id=\"==clientID==\">t ==clientID==<!--==clientID==-->"
      "<inner a=\"1==clientID==2\"><deeper>==clientID==</deeper></inner></chunk>");
  doc->RootElement()->SetAttribute("==clientID==", "v");
  doc->RootElement()->FirstChildElement()->SetValue("==clientID==");
  SubstitutePlaceholders(NodeFace(doc->RootElement()), Sending("X"));
  EXPECT_EQ(WriteXml(*doc),
            "<chunk id=\"==X\" ==clientID===\"v\">t ==X<!--==clientID==-->"
            "<==clientID== a=\"1==X2\"><deeper>==X</deeper></==clientID==></chunk>");
}

TEST(SubstitutePlaceholders, StartsOnlyAtElementsAndTexts) {
  const std::string text = "<chunk id=\"==clientID==\">==clientID==</chunk>";
  auto doc = Read(text);
  SubstitutePlaceholders(NodeFace(doc.get()), Sending("X"));
  SubstitutePlaceholders(nullptr, Sending("X"));
  EXPECT_EQ(WriteXml(*doc), text);
  SubstitutePlaceholders(NodeFace(doc->RootElement()->FirstChild()), Sending("X"));
  EXPECT_EQ(WriteXml(*doc), "<chunk id=\"==clientID==\">==X</chunk>");
}

TEST(SubstitutePlaceholders, PlaceholderStandsForTheLocalClientOnEitherSide) {
  // What S sends reaches R naming S; when R sends it on unchanged, it reaches S with the placeholder again.
  auto hop = [](const std::string& text, const std::string& sender, const std::string& receiver) {
    auto doc = Read(text);
    SubstitutePlaceholders(NodeFace(doc->RootElement()), Sending(sender));
    auto arrived = Read(WriteXml(*doc));
    SubstitutePlaceholders(NodeFace(arrived->RootElement()), Receiving(receiver));
    return WriteXml(*arrived);
  };
  const std::string original = "<chunk id=\"1\" from=\"==clientID==\" />";
  const std::string atR = hop(original, "S", "R");
  EXPECT_EQ(atR, "<chunk id=\"1\" from=\"==S\" />");
  EXPECT_EQ(hop(atR, "R", "S"), original);
}

}  // namespace
}  // namespace Kestrova
