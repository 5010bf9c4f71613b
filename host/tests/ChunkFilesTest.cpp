// SPDX-License-Identifier: Apache-2.0
#include "host/ChunkFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/tests/FileDirTest.h"

namespace Kestrova::host {
namespace {

class ChunkFilesTest : public FileDirTest {
 protected:
  std::string File(const std::string& name, const std::string& text) { return WriteFile(name, text); }
};

TEST_F(ChunkFilesTest, ReadsOneChunkPerFileAndOnePerInputLine) {
  std::istringstream input("<chunk n=\"2\" />\n\n<chunk n=\"3\" />\n");
  const std::string file = File("one.xml", "<?xml version=\"1.0\"?>\n<chunk n=\"1\">\n  <a />\n</chunk>\n");
  auto loaded = LoadChunks({file, "-"}, input);
  ASSERT_TRUE((std::holds_alternative<std::vector<XmlNodePtr>>(loaded)));
  const auto& chunks = std::get<std::vector<XmlNodePtr>>(loaded);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(WriteXml(QueryFace<KIXMLNode1>(chunks[0]->FirstChildElement())), "<chunk n=\"1\"><a /></chunk>");
  EXPECT_EQ(WriteXml(QueryFace<KIXMLNode1>(chunks[2]->FirstChildElement())), "<chunk n=\"3\" />");
}

TEST_F(ChunkFilesTest, NamesTheFileOrLineThatHoldsNoChunk) {
  std::istringstream input("<ok />\nplain text\n");
  const struct {
    std::vector<std::string> files;
    std::string message;
  } cases[] = {
      {{directory + "/missing.xml"}, "cannot read chunk file " + directory + "/missing.xml"},
      {{File("empty.xml", "")}, "holds no XML element"},
      {{File("text.xml", "just text")}, "holds no XML element"},
      {{"-"}, "standard input line 2 holds no XML element"},
  };
  for (const auto& c : cases) {
    auto loaded = LoadChunks(c.files, input);
    ASSERT_TRUE(std::holds_alternative<ChunkFileError>(loaded)) << c.message;
    EXPECT_NE(std::get<ChunkFileError>(loaded).message.find(c.message), std::string::npos)
        << std::get<ChunkFileError>(loaded).message;
  }
}

}  // namespace
}  // namespace Kestrova::host
