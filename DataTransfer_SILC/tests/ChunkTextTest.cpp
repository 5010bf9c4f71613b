// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/ChunkText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "xml/XmlNode.h"
#include "xml/XmlText.h"
#include "xml/tests/ForeignNode.h"

namespace Kestrova {
namespace {

TEST(OutgoingChunkText, WritesTheOwnIdentityForThePlaceholderInACopy) {
  XmlDocumentPtr document = MakeXml<TiXmlDocument>();
  const std::string text = "<chunk id=\"==clientID==\"><to>==clientID== and ==other</to><!--==clientID==--></chunk>";
  ASSERT_TRUE(ReadXml(text.data(), text.size(), *document));
  TiXmlElement* chunk = document->RootElement();
  ASSERT_NE(chunk, nullptr);
  const std::string before = WriteXml(*chunk);

  EXPECT_EQ(OutgoingChunkText(NodeFace(chunk), PlaceholderMaps("ABC123")),
            "<chunk id=\"==ABC123\"><to>==ABC123 and ==other</to><!--==clientID==--></chunk>");
  EXPECT_EQ(WriteXml(*chunk), before);
}

// Random trees with the placeholder in values, texts, names and other nodes, texts side by side, and identities
// that are no hexadecimal: the text is always that of a rewritten copy, and the tree stays as it was.
TEST(OutgoingChunkText, AnyTreeGoesOutAsItsRewrittenCopy) {
  const std::string pieces[] = {"==clientID==", "a==clientID==b", "==clientID", "clientID==", "x", "==", "a\"b",
                                "<&>", "==clientID====clientID=="};
  const std::string identities[] = {"7F0000012863A9F0EA7BB98050796B64", "==clientID==", "a<b", "it's", ""};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1), kind(0, 5);
  for (int round = 0; round < 3000; ++round) {
    auto root = MakeXml<TiXmlElement>(round % 10 == 0 ? "==clientID==" : "chunk");
    std::vector<TiXmlElement*> elements{root.get()};
    for (int n = 0, count = static_cast<int>(random() % 9); n < count; ++n) {
      TiXmlElement& parent = *elements[random() % elements.size()];
      const std::string& p = pieces[piece(random)];
      switch (kind(random)) {
        case 0: parent.SetAttribute(round % 7 == 0 ? p : "a" + std::to_string(n), pieces[piece(random)]); break;
        case 1: elements.push_back(static_cast<TiXmlElement*>(parent.LinkEndChild(new TiXmlElement("e")))); break;
        case 2: parent.LinkEndChild(new TiXmlComment(p.c_str())); break;
        case 3: {
          auto* cdata = new TiXmlText(p);
          cdata->SetCDATA(true);
          parent.LinkEndChild(cdata);
          break;
        }
        default: parent.LinkEndChild(new TiXmlText(p)); break;
      }
    }
    const std::string& identity = identities[(round / 3) % std::size(identities)];
    const std::string before = WriteXml(*root);
    XmlOwned<TiXmlNode> copy = CloneNode(*root);
    SubstitutePlaceholders(NodeFace(copy.get()), {{kClientIdPlaceholder, "==" + identity}});
    ASSERT_EQ(OutgoingChunkText(NodeFace(root.get()), PlaceholderMaps(identity)), WriteXml(*copy)) << before;
    ASSERT_EQ(WriteXml(*root), before);
  }
}

TEST(OutgoingChunkText, AnEmptyElementIsOneTagWithoutDeclaration) {
  auto chunk = MakeXml<TiXmlElement>("chunk");
  chunk->SetAttribute("id", "{00000000-0000-0000-0000-000000000001}");
  EXPECT_EQ(OutgoingChunkText(NodeFace(chunk.get()), PlaceholderMaps("X")),
            "<chunk id=\"{00000000-0000-0000-0000-000000000001}\" />");
}

TEST(OutgoingChunkText, ANodeThatIsNoElementGoesOutUnchanged) {
  auto text = MakeXml<TiXmlText>("==clientID==");
  EXPECT_EQ(OutgoingChunkText(NodeFace(text.get()), PlaceholderMaps("X")), "==clientID==");
}

TEST(OutgoingChunkText, AHostsOwnNodeGivesNoTextAndIsNeverCalled) {
  testing::ForeignNode node;
  EXPECT_EQ(OutgoingChunkText(&node, PlaceholderMaps("X")), std::nullopt);
  EXPECT_EQ(node.calls, 0);
}

// A receiver may send the document of the chunk it was given, or any node of a tree: each goes out as its text
// form, and the tree it belongs to stays as it was.
TEST(OutgoingChunkText, NodesThatAreNoElementsGoOutAsTheirTextForm) {
  XmlDocumentPtr document = MakeXml<TiXmlDocument>();
  const std::string text =
      "<?xml version=\"1.0\"?><!--==clientID==--><!DOCTYPE chunk><chunk id=\"==clientID==\">==clientID==<a/></chunk>";
  ASSERT_TRUE(ReadXml(text.data(), text.size(), *document));
  document->LinkEndChild(new TiXmlElement("after"));
  TiXmlNode* declaration = document->FirstChild();
  TiXmlNode* comment = declaration->NextSibling();
  TiXmlNode* unknown = comment->NextSibling();
  TiXmlNode* chunkText = document->RootElement()->FirstChild();
  auto empty = MakeXml<TiXmlDocument>();
  const struct {
    TiXmlNode* node;
    const char* written;
  } cases[] = {
      {document.get(),
       "<?xml version=\"1.0\" ?><!--==clientID==--><!DOCTYPE chunk><chunk id=\"==clientID==\">==clientID==<a /></chunk>"},
      {declaration, "<?xml version=\"1.0\" ?>"},
      {comment, "<!--==clientID==-->"},
      {unknown, "<!DOCTYPE chunk>"},
      {chunkText, "==clientID=="},
      {empty.get(), ""},
  };
  const std::string before = WriteXml(*document);
  for (const auto& c : cases) {
    EXPECT_EQ(OutgoingChunkText(NodeFace(c.node), PlaceholderMaps("X")), c.written);
    EXPECT_EQ(WriteXml(*document), before);
  }
}

}  // namespace
}  // namespace Kestrova
