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

}  // namespace
}  // namespace Kestrova
