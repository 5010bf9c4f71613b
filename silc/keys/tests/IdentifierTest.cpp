// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/Identifier.h"

#include <gtest/gtest.h>

namespace silc::keys {
namespace {

TEST(Identifier, EncodesFieldsInFixedOrderAndSkipsEmptyOnes) {
  Identifier id;
  id.version = "2";
  id.country = "FI";
  id.email = "sam@dummy.fi";
  id.userName = "sam";
  id.hostName = "dummy.fi";
  EXPECT_EQ(id.Encode(), "UN=sam, HN=dummy.fi, E=sam@dummy.fi, C=FI, V=2");
  EXPECT_EQ(DefaultIdentifier("joe", "box.lan", "Joe Doe").Encode(), "UN=joe, HN=box.lan, RN=Joe Doe, E=joe@box.lan");
  EXPECT_EQ(DefaultIdentifier("joe", "box.lan", "").Encode(), "UN=joe, HN=box.lan, E=joe@box.lan");
}

TEST(Identifier, DecodesForeignSpellings) {
  struct Case {
    const char* text;
    const char* user;
    const char* host;
    const char* real;
  };
  const Case cases[] = {
      {"UN=priikone, HN=poseidon.pspt.fi, E=priikone@poseidon.pspt.fi", "priikone", "poseidon.pspt.fi", ""},
      {"HN=h,UN=u", "u", "h", ""},                            // any order, no space after the comma
      {"UN=u,    HN=h, RN=a=b", "u", "h", "a=b"},             // leading spaces; the value is all after the first "="
      {"UN=u, HN=h, RN=Doe\\, John", "u", "h", "Doe, John"},  // escaped comma stays in the value
      {"UN=u, HN=h, X=unknown, RN=r", "u", "h", "r"},         // unknown fields are ignored
  };
  for (const Case& c : cases) {
    auto id = Identifier::Decode(c.text);
    ASSERT_TRUE(id) << c.text << ": " << id.ErrorText();
    EXPECT_EQ(id->userName, c.user) << c.text;
    EXPECT_EQ(id->hostName, c.host) << c.text;
    EXPECT_EQ(id->realName, c.real) << c.text;
  }
}

TEST(Identifier, CommaInValueSurvivesRoundTrip) {
  Identifier id = DefaultIdentifier("u", "h", "Doe, John");
  auto back = Identifier::Decode(id.Encode());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->realName, "Doe, John");
}

TEST(Identifier, RequiresUserAndHostName) {
  for (const char* text : {"", "UN=u", "HN=h, RN=r", "UN=, HN=h"}) EXPECT_FALSE(Identifier::Decode(text)) << text;
}

}  // namespace
}  // namespace silc::keys
