// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/Partial.h"

#include <gtest/gtest.h>

#include "silc/wire/Mime.h"

namespace silc::wire {
namespace {

struct TypeCase {
  std::string value;
  bool partial;  // false: not a fragment at all
  bool ok;
  std::string id;
  std::uint32_t number;
  std::optional<std::uint32_t> total;
};

TEST(Partial, ReadsTheContentTypeAsRealPeersAndRfcWriteIt) {
  const std::string longId(kMaxPartialIdLength, 'a');
  const std::vector<TypeCase> cases = {
      {"message/partial; id=\"abc@host\"; number=1", true, true, "abc@host", 1, std::nullopt},
      {"message/partial; id=\"abc\"; number=3; total=3", true, true, "abc", 3, 3},
      {"Message/Partial;ID=tok;NUMBER=2;Total=9", true, true, "tok", 2, 9},
      {"message/partial ;\tnumber = 7 ; id = \"a \\\"q\\\" b\" ; x-other=1;", true, true, "a \"q\" b", 7, {}},
      {"message/partial; id=\"" + longId + "\"; number=1", true, true, longId, 1, {}},
      {"application/x-kss", false, true, "", 0, {}},
      {"message/partials; id=a; number=1", false, true, "", 0, {}},
      {"message/partial; id=\"" + longId + "a\"; number=1", true, false, "", 0, {}},
      {"message/partial; id=\"\"; number=1", true, false, "", 0, {}},
      {"message/partial; id=\"a\x01\"; number=1", true, false, "", 0, {}},
      {"message/partial; number=1", true, false, "", 0, {}},
      {"message/partial; id=a", true, false, "", 0, {}},
      {"message/partial; id=a; number=0", true, false, "", 0, {}},
      {"message/partial; id=a; number=-1", true, false, "", 0, {}},
      {"message/partial; id=a; number=99999999999999999999", true, false, "", 0, {}},
      {"message/partial; id=a; number=1; total=0", true, false, "", 0, {}},
      {"message/partial; id=a; id=b; number=1", true, false, "", 0, {}},
      {"message/partial; id=a; number=1; number=2", true, false, "", 0, {}},
      {"message/partial; id=\"a; number=1", true, false, "", 0, {}},
      {"message/partial; id=a number=1", true, false, "", 0, {}},
      {"message/partial; id; number=1", true, false, "", 0, {}},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.value);
    auto parsed = ParsePartialType(c.value);
    ASSERT_EQ(parsed.Ok(), c.ok) << (parsed ? "" : parsed.ErrorText());
    if (!c.ok) continue;
    ASSERT_EQ(parsed->has_value(), c.partial);
    if (!c.partial) continue;
    EXPECT_EQ((*parsed)->id, c.id);
    EXPECT_EQ((*parsed)->number, c.number);
    EXPECT_EQ((*parsed)->total, c.total);
  }
}

TEST(Partial, FragmentsDecodeBackToTheirParametersAndPiece) {
  const Bytes piece = {'\r', '\n', 0, 0xFF, 'x'};
  const Bytes wire = EncodePartialFragment({"q\"\\id", 4, 4}, piece);
  EXPECT_TRUE(AsText(wire).starts_with("Content-Type: message/partial; id=\"q\\\"\\\\id\"; number=4; total=4\r\n"
                                       "MIME-Version: 1.0\r\n\r\n"));
  auto fragment = DecodePartialFragment(wire);
  ASSERT_TRUE(fragment && *fragment);
  EXPECT_EQ((*fragment)->parameters.id, "q\"\\id");
  EXPECT_EQ((*fragment)->parameters.number, 4u);
  EXPECT_EQ((*fragment)->parameters.total, 4u);
  EXPECT_EQ((*fragment)->piece, piece);

  auto other = DecodePartialFragment(EncodeMime({{"Content-Type", "application/x-kss"}}, "<chunk/>"));
  ASSERT_TRUE(other);
  EXPECT_FALSE(*other);
  EXPECT_FALSE(*DecodePartialFragment(AsBytes("no MIME at all")));
  EXPECT_FALSE(DecodePartialFragment(AsBytes("Content-Type: message/partial; id=a\r\n\r\nbody")));
}

// Every fragment fits the room given, the pieces in order make the entity again, the first begins with the
// entity's own header, and only the last carries the total.
TEST(Partial, CutterFillsEachMessageAndEndsWithTheTotal) {
  const Bytes whole =
      EncodeMime({{"MIME-Version", "1.0"}, {"Content-Type", "application/x-kss"}}, std::string(10000, 'b'));
  for (std::size_t room : {std::size_t{200}, std::size_t{1000}, whole.size() + 200, std::size_t{5061}}) {
    SCOPED_TRACE(room);
    PartialCutter cutter(whole, "id-1");
    Bytes joined;
    std::uint32_t count = 0;
    while (auto next = cutter.Next(room)) {
      EXPECT_LE(next->size(), room);
      auto fragment = DecodePartialFragment(*next);
      ASSERT_TRUE(fragment && *fragment);
      EXPECT_EQ((*fragment)->parameters.number, ++count);
      EXPECT_EQ((*fragment)->parameters.total.has_value(), cutter.Done());
      if (cutter.Done()) {
        EXPECT_EQ((*fragment)->parameters.total, count);
      }
      if (count == 1) {
        EXPECT_TRUE(AsText((*fragment)->piece).starts_with("Content-Type: application/x-kss\r\n"));
      }
      joined.insert(joined.end(), (*fragment)->piece.begin(), (*fragment)->piece.end());
    }
    EXPECT_TRUE(cutter.Done());
    EXPECT_EQ(joined, whole);
    if (room > whole.size() + 100) {
      EXPECT_EQ(count, 1u);
    }
  }
  PartialCutter cramped(whole, "id-1");
  EXPECT_FALSE(cramped.Next(60)) << "no room for a piece after the header";
  EXPECT_EQ(cramped.Remaining(), whole.size());
}

}  // namespace
}  // namespace silc::wire
