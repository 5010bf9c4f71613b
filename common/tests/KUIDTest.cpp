// SPDX-License-Identifier: Apache-2.0
#include "common/KUID.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Kestrova {
namespace {

constexpr KUID kScheduled = KUID::FromText("{9A998734-9DD7-48D0-AF93-DF84B70AEF3E}");

TEST(KUID, StoresTheGroupsInTheGuidLayout) {
  const unsigned char expected[16] = {0x34, 0x87, 0x99, 0x9A, 0xD7, 0x9D, 0xD0, 0x48,
                                      0xAF, 0x93, 0xDF, 0x84, 0xB7, 0x0A, 0xEF, 0x3E};
  EXPECT_EQ(std::memcmp(&kScheduled, expected, 16), 0);
}

TEST(KUID, ToTextGivesTheBracedUpperCaseForm) {
  EXPECT_EQ(ToText(kScheduled), "{9A998734-9DD7-48D0-AF93-DF84B70AEF3E}");
  EXPECT_EQ(ToText(KUID{}), "{00000000-0000-0000-0000-000000000000}");
}

TEST(KUID, EveryByteTakesPartInEqualityAndOrder) {
  for (int byte = 0; byte < 16; ++byte) {
    KUID other = kScheduled;
    reinterpret_cast<unsigned char*>(&other)[byte] ^= 0x01;
    EXPECT_FALSE(other == kScheduled) << "byte " << byte;
    EXPECT_NE(other < kScheduled, kScheduled < other) << "byte " << byte;
  }
  EXPECT_TRUE(kScheduled == KUID::FromText("{9a998734-9dd7-48d0-af93-df84b70aef3e}"));
  EXPECT_FALSE(kScheduled < kScheduled);
}

TEST(KUID, OrderIsByStoredBytesNotByText) {
  // data1 is stored least significant byte first: 0x000000FF sorts after 0x00000100.
  const KUID low = KUID::FromText("{000000FF-0000-0000-0000-000000000000}");
  const KUID high = KUID::FromText("{00000100-0000-0000-0000-000000000000}");
  EXPECT_TRUE(high < low);
  EXPECT_FALSE(low < high);
  // Bytes compare unsigned: 0x80 in data4 sorts after 0x7F.
  EXPECT_TRUE(KUID::FromText("{00000000-0000-0000-7F00-000000000000}") <
              KUID::FromText("{00000000-0000-0000-8000-000000000000}"));
}

TEST(ParseKUID, AcceptsTheBracedFormInEitherCase) {
  const char* good[] = {
      "{9A998734-9DD7-48D0-AF93-DF84B70AEF3E}",
      "{9a998734-9dd7-48d0-af93-df84b70aef3e}",
      "{9a998734-9DD7-48d0-AF93-df84B70AEF3E}",
  };
  for (const char* text : good) {
    KUID id{};
    EXPECT_EQ(ParseKUID(text, id), KUID_OK) << text;
    EXPECT_TRUE(id == kScheduled) << text;
  }
}

TEST(ParseKUID, RefusesEverythingElseAndLeavesTheTargetAlone) {
  const char* bad[] = {
      "",
      "9A998734-9DD7-48D0-AF93-DF84B70AEF3E",      // no braces
      "{9A998734-9DD7-48D0-AF93-DF84B70AEF3E",     // missing closing brace
      "9A998734-9DD7-48D0-AF93-DF84B70AEF3E}",     // missing opening brace
      "(9A998734-9DD7-48D0-AF93-DF84B70AEF3E)",    // wrong brackets
      "{9A99873-49DD7-48D0-AF93-DF84B70AEF3E}",    // group of 7 then 5
      "{9A998734-9DD-748D0-AF93-DF84B70AEF3E}",    // group of 3 then 5
      "{9A998734-9DD7-48D0-AF93D-F84B70AEF3E}",    // group of 5 then 11
      "{9A998734-9DD7-48D0-AF93-DF84B70AEF3}",     // last group of 11
      "{9A998734-9DD7-48D0-AF93-DF84B70AEF3E0}",   // last group of 13
      "{9A998734-9DD7-48D0-AF93-DF84B70AEF3E} ",   // trailing blank
      "{9A998734-9DD7-48D0-AF93-DF84B70AEF3E}x",   // trailing text
      " {9A998734-9DD7-48D0-AF93-DF84B70AEF3E}",   // leading blank
      "{9A998734-9DD7-48D0-AF93-DF84B70AEF3G}",    // not a hex digit
      "{9A998734-9DD7-48D0-AF93-DF84B70AEF3 }",    // blank inside
      "{+A998734-9DD7-48D0-AF93-DF84B70AEF3E}",    // sign
      "{9A998734_9DD7-48D0-AF93-DF84B70AEF3E}",    // wrong separator
      "{9A9987349DD748D0AF93DF84B70AEF3E}",        // no separators
  };
  for (const char* text : bad) {
    KUID id = kScheduled;
    EXPECT_EQ(ParseKUID(text, id), KUID_E_INVALID) << '"' << text << '"';
    EXPECT_TRUE(id == kScheduled) << '"' << text << '"';
  }
  KUID id{};
  EXPECT_EQ(ParseKUID(nullptr, id), KUID_E_INVALID);
}

TEST(ParseKUID, ReadsBackWhatToTextWrites) {
  const KUID id = KUID::FromText("{00FF10E2-8001-7FFE-0102-A0B0C0D0E0F0}");
  KUID parsed{};
  ASSERT_EQ(ParseKUID(ToText(id).c_str(), parsed), KUID_OK);
  EXPECT_TRUE(parsed == id);
}

}  // namespace
}  // namespace Kestrova
