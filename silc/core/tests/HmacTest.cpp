// SPDX-License-Identifier: Apache-2.0
#include "silc/core/Hmac.h"

#include <gtest/gtest.h>

#include "silc/core/tests/TestHex.h"

namespace silc {
namespace {

using test::Hex;

// RFC 4231 test case 2 and RFC 2202 test case 2: key "Jefe".
struct Vector {
  std::string_view name;
  std::size_t length;
  std::string_view mac;
};
constexpr Vector kVectors[] = {
    {"hmac-sha256", 32, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {"hmac-sha256-96", 12, "5bdcc146bf60754e6a042426"},
    {"hmac-sha1", 20, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
    {"hmac-sha1-96", 12, "effcdf6ae5eb2fa2d27416d5"},
};

TEST(Hmac, MatchesPublishedVectorsTruncatedByName) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(Hmac::MacLength(v.name), v.length);
    Result<Hmac> hmac = Hmac::Create(v.name, AsBytes("Jefe"));
    ASSERT_TRUE(hmac) << hmac.ErrorText();
    EXPECT_EQ(hmac->Length(), v.length);
    // Split input, computed twice: the parts are concatenated and the key is kept between uses.
    for (int round = 0; round < 2; ++round)
      EXPECT_EQ(hmac->Compute({AsBytes("what do ya want "), AsBytes(""), AsBytes("for nothing?")}), Hex(v.mac));
  }
}

TEST(Hmac, VerifyAcceptsOnlyTheExactMac) {
  Result<Hmac> hmac = Hmac::Create("hmac-sha1-96", AsBytes("Jefe"));
  ASSERT_TRUE(hmac);
  const ByteView data = AsBytes("what do ya want for nothing?");
  Bytes mac = Hex("effcdf6ae5eb2fa2d27416d5");
  EXPECT_TRUE(hmac->Verify({data}, mac));
  mac[11] ^= 1;
  EXPECT_FALSE(hmac->Verify({data}, mac));
  EXPECT_FALSE(hmac->Verify({data}, Hex("effcdf6ae5eb2fa2d27416d5f1"))) << "longer MAC";
  EXPECT_FALSE(hmac->Verify({data}, Hex("effcdf6ae5eb2fa2d27416"))) << "shorter MAC";
}

TEST(Hmac, NamesAndKeysAreChecked) {
  EXPECT_EQ(Hmac::HashName("hmac-sha1-96"), "sha1");
  EXPECT_EQ(Hmac::HashName("hmac-sha256"), "sha256");
  for (std::string_view unknown : {"hmac-md5-96", "hmac-md5", "sha1", "HMAC-SHA1-96", ""}) {
    EXPECT_FALSE(Hmac::MacLength(unknown)) << unknown;
    EXPECT_FALSE(Hmac::Create(unknown, AsBytes("k"))) << unknown;
  }
  EXPECT_FALSE(Hmac::Create("hmac-sha1", {}));
}

}  // namespace
}  // namespace silc
