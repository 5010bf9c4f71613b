// SPDX-License-Identifier: Apache-2.0
// The engine as hosts use it: nodes made, linked, read and written through their faces only.
#include <gtest/gtest.h>

#include <string>

#include "xml/Xml.h"

namespace Kestrova {
namespace {

TEST(XmlSdk, AChunkBuiltFromNewNodesWritesAndReadsBackTheSame) {
  XmlNodePtr chunk = NewXmlElement("chunk");
  ASSERT_NE(chunk, nullptr);
  QueryFace<KIXMLElement1>(chunk.get())->SetAttribute("id", "{6B535300-0000-4000-8000-000000000001}");
  KIXMLNode1* to = LinkEndChild(chunk.get(), NewXmlElement("to"));
  ASSERT_NE(to, nullptr);
  KIXMLNode1* text = LinkEndChild(to, NewXmlText("  a & <b>"));
  EXPECT_EQ(text, to->FirstChild());
  const std::string written = WriteXml(chunk.get());
  EXPECT_EQ(written, "<chunk id=\"{6B535300-0000-4000-8000-000000000001}\"><to>  a &amp; &lt;b&gt;</to></chunk>");

  XmlNodePtr document = ReadXml(written);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->Type(), 0);
  KIXMLNode1* root = QueryFace<KIXMLNode1>(document->FirstChildElement());
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(QueryFace<KIXMLElement1>(root)->Attribute("id"), "{6B535300-0000-4000-8000-000000000001}");
  // Read text is condensed as chunks are when they arrive.
  EXPECT_EQ(WriteXml(root), "<chunk id=\"{6B535300-0000-4000-8000-000000000001}\"><to>a &amp; &lt;b&gt;</to></chunk>");
}

TEST(XmlSdk, ReadXmlGivesADocumentOnlyForTextWithACompleteFirstElement) {
  std::string deep;  // 101 elements in one another
  for (int i = 0; i < 101; ++i) deep += "<n>";
  for (int i = 0; i < 101; ++i) deep += "</n>";
  const struct {
    std::string text;
    const char* written;  // the document as written; null where no document is given
  } cases[] = {
      {"", nullptr},
      {"just text", nullptr},
      {"<a><b></a>", nullptr},
      {"<a x=\"1", nullptr},
      {deep, nullptr},
      {"<?xml version=\"1.0\"?><!--c--> <a>t</a><b/>", "<?xml version=\"1.0\" ?><!--c--><a>t</a>"},
      {std::string("<a/>\0<b/>", 9), "<a />"},
      {"<a/> trailing <junk", "<a />"},
  };
  for (const auto& c : cases) {
    XmlNodePtr document = ReadXml(c.text);
    if (c.written == nullptr) {
      EXPECT_EQ(document, nullptr) << c.text;
    } else {
      ASSERT_NE(document, nullptr) << c.text;
      EXPECT_EQ(WriteXml(document.get()), c.written) << c.text;
    }
  }
}

// A node linked into a tree belongs to the tree, even when an XmlNodePtr still holds it.
TEST(XmlSdk, DeleteNodeLeavesANodeInATreeToItsParent) {
  XmlNodePtr root = NewXmlElement("r");
  {
    XmlNodePtr child = NewXmlElement("c");
    ASSERT_NE(root->LinkEndChild(child.get()), nullptr);
    DeleteNode(child.get());
  }
  EXPECT_EQ(WriteXml(root.get()), "<r><c /></r>");
}

// Under the leak checker this also shows that a refused child is deleted, not lost.
TEST(XmlSdk, LinkEndChildDeletesTheChildItCannotLink) {
  XmlNodePtr element = NewXmlElement("e");
  EXPECT_EQ(LinkEndChild(element.get(), NewXmlDocument()), nullptr);
  EXPECT_EQ(LinkEndChild(nullptr, NewXmlText("t")), nullptr);
  EXPECT_EQ(LinkEndChild(element.get(), nullptr), nullptr);
  EXPECT_TRUE(element->NoChildren());
  EXPECT_EQ(NewXmlElement(nullptr), nullptr);
  EXPECT_EQ(NewXmlText(nullptr), nullptr);
  EXPECT_EQ(WriteXml(nullptr), "");
}

}  // namespace
}  // namespace Kestrova
