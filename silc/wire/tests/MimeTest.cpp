// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/Mime.h"

#include <gtest/gtest.h>

namespace silc::wire {
namespace {

std::string Text(const Bytes& bytes) { return std::string(AsText(bytes)); }

TEST(Mime, EncodesFieldsInTheOrderRealPeersWriteThem) {
  const Bytes encoded = EncodeMime(
      {{"MIME-Version", "1.0"}, {"Content-Transfer-Encoding", "binary"}, {"Content-Type", "application/x-kss"}},
      "<chunk id=\"1\"/>");
  EXPECT_EQ(Text(encoded),
            "Content-Type: application/x-kss\r\nMIME-Version: 1.0\r\nContent-Transfer-Encoding: binary\r\n\r\n"
            "<chunk id=\"1\"/>");

  EXPECT_EQ(Text(EncodeMime({}, "just a body\r\n")), "just a body\r\n") << "no blank line without fields";
}

TEST(Mime, CutsLongHeaderLinesButKeepsTheirEnd) {
  const std::string value(2000, 'v');
  const std::string encoded = Text(EncodeMime({{"X", value}}, ""));
  EXPECT_EQ(encoded.find("\r\n"), 1021u);
  EXPECT_EQ(encoded.size(), 1023u + 2);
  const std::string name(1500, 'n');
  EXPECT_EQ(Text(EncodeMime({{name, "v"}}, "")), name.substr(0, 1021) + "\r\n\r\n") << "a long name alone is cut";
}

TEST(Mime, DecodesAHandWrittenEntityWithOtherOrderAndSpacing) {
  const std::string wire =
      "MIME-Version:1.0\r\n"
      "content-type: \t application/x-kss  \r\n"
      "X-Name : first\r\n"
      "X-Dup: one\r\n"
      "x-dup: two\r\n"
      "\r\n"
      "line one\nline two\r\n\r\nstill body";
  Result<MimeEntity> entity = MimeEntity::Decode(AsBytes(wire));
  ASSERT_TRUE(entity) << entity.ErrorText();
  EXPECT_EQ(entity->GetField("Content-Type"), "application/x-kss  ") << "trailing whitespace kept";
  EXPECT_EQ(entity->GetField("mime-version"), "1.0");
  EXPECT_EQ(entity->GetField("X-Name "), "first") << "the name is kept as written";
  EXPECT_FALSE(entity->GetField("X-Name"));
  EXPECT_EQ(entity->GetField("X-DUP"), "one") << "first of duplicates";
  EXPECT_EQ(entity->Fields().size(), 5u);
  EXPECT_EQ(AsText(entity->Body()), "line one\nline two\r\n\r\nstill body");
}

TEST(Mime, RoundTrips) {
  const std::string body = "<chunk id=\"7\">\r\n\r\n</chunk>";
  const Bytes encoded = EncodeMime({{"Content-Type", "application/x-kss"}, {"MIME-Version", "1.0"}}, body);
  Result<MimeEntity> back = MimeEntity::Decode(encoded);
  ASSERT_TRUE(back) << back.ErrorText();
  EXPECT_EQ(back->GetField("content-type"), "application/x-kss");
  EXPECT_EQ(AsText(back->Body()), body);
  EXPECT_EQ(back->Body().data(), encoded.data() + encoded.size() - body.size()) << "the body is not copied";
}

TEST(Mime, LineEndsAndBadHeaders) {
  struct Case {
    const char* input;
    bool ok;
    std::size_t fields;
    const char* body;
  } cases[] = {
      {"Content-Type: text/plain\n\nhello", true, 0, "Content-Type: text/plain\n\nhello"},  // LF only: all body
      {"", true, 0, ""},
      {"A: b\r\n\r\n", true, 1, ""},
      {"\r\nContent-Type: text/plain\r\n\r\n", false, 0, ""},  // starts with CRLF
      {"no colon here\r\n\r\nbody", false, 0, ""},
      {"Empty:\r\n\r\nbody", false, 0, ""},
      {"Blank: \t \r\n\r\nbody", false, 0, ""},
  };
  for (const Case& c : cases) {
    Result<MimeEntity> entity = MimeEntity::Decode(AsBytes(c.input));
    ASSERT_EQ(entity.Ok(), c.ok) << c.input;
    if (!c.ok) continue;
    EXPECT_EQ(entity->Fields().size(), c.fields) << c.input;
    EXPECT_EQ(AsText(entity->Body()), c.body) << c.input;
  }
}

}  // namespace
}  // namespace silc::wire
