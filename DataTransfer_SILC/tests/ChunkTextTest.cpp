#include "DataTransfer_SILC/ChunkText.h"

#include <gtest/gtest.h>

#include "xml/XmlNode.h"
#include "xml/XmlText.h"

namespace Kestrova {
namespace {

TEST(OutgoingChunkText, WritesTheOwnIdentityForThePlaceholderInACopy) {
  XmlDocumentPtr document = MakeXml<TiXmlDocument>();
  const std::string text = "<chunk id=\"==clientID==\"><to>==clientID== and ==other</to><!--==clientID==--></chunk>";
  ASSERT_TRUE(ReadXml(text.data(), text.size(), *document));
  TiXmlElement* chunk = document->RootElement();
  ASSERT_NE(chunk, nullptr);
  const std::string before = WriteXml(*chunk);

  EXPECT_EQ(OutgoingChunkText(NodeFace(chunk), "ABC123"),
            "<chunk id=\"==ABC123\"><to>==ABC123 and ==other</to><!--==clientID==--></chunk>");
  EXPECT_EQ(WriteXml(*chunk), before);
}

TEST(OutgoingChunkText, AnEmptyElementIsOneTagWithoutDeclaration) {
  auto chunk = MakeXml<TiXmlElement>("chunk");
  chunk->SetAttribute("id", "{00000000-0000-0000-0000-000000000001}");
  EXPECT_EQ(OutgoingChunkText(NodeFace(chunk.get()), "X"), "<chunk id=\"{00000000-0000-0000-0000-000000000001}\" />");
}

TEST(OutgoingChunkText, ANodeThatIsNoElementGoesOutUnchanged) {
  auto text = MakeXml<TiXmlText>("==clientID==");
  EXPECT_EQ(OutgoingChunkText(NodeFace(text.get()), "X"), "==clientID==");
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
    EXPECT_EQ(OutgoingChunkText(NodeFace(c.node), "X"), c.written);
    EXPECT_EQ(WriteXml(*document), before);
  }
}

}  // namespace
}  // namespace Kestrova
