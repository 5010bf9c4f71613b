// SPDX-License-Identifier: Apache-2.0
// The text form: what the writer produces, what the reader takes and builds, and what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "xml/XmlNode.h"
#include "xml/XmlText.h"

namespace Kestrova {
namespace {

XmlDocumentPtr Read(std::string_view text, bool expected = true) {
  auto doc = MakeXml<TiXmlDocument>();
  EXPECT_EQ(ReadXml(text.data(), text.size(), *doc), expected) << text;
  return doc;
}

XmlOwned<TiXmlElement> ElementWith(const char* attribute, const char* text) {
  auto element = MakeXml<TiXmlElement>("e");
  if (attribute) element->SetAttribute("v", attribute);
  if (text) element->LinkEndChild(new TiXmlText(text));
  return element;
}

TEST(XmlText, WritesElementsWithTheEscapingRules) {
  const struct {
    const char* attribute;
    const char* text;
    const char* written;
  } cases[] = {
      {"1", nullptr, "<e v=\"1\" />"},
      {"a\"b'c", nullptr, "<e v='a&quot;b&apos;c' />"},
      {"it's", nullptr, "<e v=\"it&apos;s\" />"},
      {"<&>", "<&>", "<e v=\"&lt;&amp;&gt;\">&lt;&amp;&gt;</e>"},
      {nullptr, "a\nb\x01", "<e>a&#x0A;b&#x01;</e>"},
      {nullptr, "caf\xC3\xA9 \xE2\x82\xAC", "<e>caf\xC3\xA9 \xE2\x82\xAC</e>"},
      // A reference in a stored value is text, so its '&' is escaped: reading it back gives the same value.
      {"&#x41;", "&#x41;&#65;", "<e v=\"&amp;#x41;\">&amp;#x41;&amp;#65;</e>"},
  };
  for (const auto& c : cases) {
    auto element = ElementWith(c.attribute, c.text);
    EXPECT_EQ(WriteXml(*element), c.written);
    auto back = Read(c.written);
    EXPECT_EQ(WriteXml(*back), c.written);
  }
}

TEST(XmlText, WritesOtherKindsAndStopsAfterTheFirstElement) {
  auto doc = MakeXml<TiXmlDocument>();
  doc->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
  doc->LinkEndChild(new TiXmlComment(" c "));
  TiXmlNode* root = doc->LinkEndChild(new TiXmlElement("r"));
  auto* unknown = new TiXmlUnknown;
  unknown->SetValue("!DOCTYPE x");
  root->LinkEndChild(unknown);
  root->LinkEndChild(new TiXmlElement("child"));
  doc->LinkEndChild(new TiXmlComment("after"));
  doc->LinkEndChild(new TiXmlElement("second"));
  EXPECT_EQ(WriteXml(*doc), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><!-- c --><r><!DOCTYPE x><child /></r>");
}

TEST(XmlText, ReadsOnlyTheFirstElement) {
  auto doc = Read("<?xml version=\"1.0\"?><!--c--><a>1</a><b>2</b>");
  EXPECT_STREQ(doc->RootElement()->Value(), "a");
  EXPECT_EQ(doc->RootElement()->NextSibling(), nullptr);
  EXPECT_EQ(WriteXml(*doc), "<?xml version=\"1.0\" ?><!--c--><a>1</a>");
}

TEST(XmlText, CondensesWhiteSpaceInTextOnly) {
  auto doc = Read("<r a=\"  x \n y \">  a \n\t b  <x>   </x> <!--  kept  --></r>");
  EXPECT_EQ(WriteXml(*doc), "<r a=\"  x &#x0A; y \">a b<x /><!--  kept  --></r>");
}

TEST(XmlText, DecodesEntitiesAndReferencesAsUtf8) {
  auto doc = Read("<r>&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#233;&#x20AC;</r>");
  EXPECT_STREQ(doc->RootElement()->GetText(), "<>&\"'AB\xC3\xA9\xE2\x82\xAC");
  auto marked = Read("\xEF\xBB\xBF<r>&#233;</r>");
  EXPECT_STREQ(marked->RootElement()->GetText(), "\xC3\xA9");
}

// A first element the engine cannot read to its end would reach receivers with part of its content gone: it is
// refused, and the document is left empty.
TEST(XmlText, RefusesAFirstElementWithAFault) {
  const std::string_view refused[] = {
      "<chunk id=\"1\" a=\"1", "<chunk id=\"1\" a=\"1\"", "<chunk id=\"1\" a", "<chunk id=\"1\"",
      "<chunk id=\"1\" id=\"2\"/>", "<r><a k=\"v\"/><b></r>", "<r>text", "<r><a>x</a>", "<r></x>", "<r a=1'/>",
      // The stream reader ends the tag at the '>' inside the quotes, and the parser finds no closing quote.
      "<r a='/>'><b/></r>",
  };
  for (std::string_view text : refused) {
    auto doc = Read(text, false);
    EXPECT_EQ(doc->FirstChild(), nullptr) << text;
    EXPECT_FALSE(doc->Error()) << text;
  }
}

TEST(XmlText, AFaultAfterTheFirstElementOrWithoutOneKeepsWhatWasBuilt) {
  // The parser ends the root at the quoted '>' where the stream reader did not, and reads on into "<x".
  auto doc = Read("<r a='>'/><x");
  EXPECT_TRUE(doc->Error());
  ASSERT_NE(doc->RootElement(), nullptr);
  EXPECT_STREQ(doc->RootElement()->Attribute("a"), ">");
  EXPECT_EQ(Read("")->FirstChild(), nullptr);
  EXPECT_EQ(Read("no markup")->FirstChild(), nullptr);
  EXPECT_EQ(WriteXml(*Read("<?xml version='1.0")), "<?xml version=\"1.0\" ?>");
}

TEST(XmlText, TextEndsAtANulByte) {
  // The engine's reader would never return from a NUL byte inside an element, and its parser stops there.
  auto inside = Read(std::string_view("<r>a\0b</r>", 10), false);
  EXPECT_EQ(inside->FirstChild(), nullptr);
  auto after = Read(std::string_view("<r>ab</r>\0", 10));
  EXPECT_EQ(WriteXml(*after), "<r>ab</r>");
  EXPECT_FALSE(after->Error());
}

// Read as UTF-8, a lead byte would take the markup after it into a character ("\xF0</a" would hide a closing
// tag), so text that is not well-formed UTF-8 is read byte by byte: the bytes stay as they are, markup stays
// markup, and character references above 255 keep their low byte.
TEST(XmlText, ReadsTextThatIsNotUtf8ByteByByte) {
  std::string hidden = "<r><a>";
  for (int i = 0; i < 300; ++i) hidden += "\xF0</a><a>";
  hidden += "</a></r>";
  auto many = Read(hidden);
  std::size_t children = 0;
  for (const TiXmlElement* a = many->RootElement()->FirstChildElement(); a; a = a->NextSiblingElement()) {
    EXPECT_TRUE(a->NoChildren() || std::string_view(a->GetText()) == "\xF0");
    ++children;
  }
  EXPECT_EQ(children, 301u);

  const struct {
    std::string_view text;
    std::string_view written;
  } cases[] = {
      {"<chunk latin=\"M\xFCller\">Gr\xFC\xDF""e</chunk>", "<chunk latin=\"M\xFCller\">Gr\xFC\xDF""e</chunk>"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a='\xE9'>&#233;&#x20AC;</r>",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?><r a=\"\xE9\">\xE9\xAC</r>"},
      // Declared UTF-8, but not: still byte by byte.
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC3</r>", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><r>\xC3</r>"},
      {"<r a='\xC0\x80'>\xED\xA0\x80\xF4\x90\x80\x80\xBF</r>", "<r a=\"\xC0\x80\">\xED\xA0\x80\xF4\x90\x80\x80\xBF</r>"},
      // Only what is read counts: the bytes after the first element are not.
      {"<r>\xC3\xA9</r>\xFF", "<r>\xC3\xA9</r>"},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteXml(*Read(c.text)), c.written) << c.text;
  EXPECT_EQ(Read("<r>\xE2\x82", false)->FirstChild(), nullptr);
  auto accepted = Read("<r>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF</r>");
  EXPECT_EQ(WriteXml(*accepted), "<r>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF</r>");
}

TEST(XmlText, ReadingReplacesTheDocumentAndItsFaces) {
  auto doc = Read("<old><a/></old>");
  KIXMLNode1* old = NodeFace(doc->RootElement());
  old->FirstChild();
  ASSERT_TRUE(ReadXml("<new/>", 6, *doc));
  EXPECT_EQ(WriteXml(*doc), "<new />");
  EXPECT_FALSE(ReadXml("<r a='1", 7, *doc));
  EXPECT_EQ(doc->FirstChild(), nullptr);
}

}  // namespace
}  // namespace Kestrova
