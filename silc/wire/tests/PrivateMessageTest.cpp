// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/PrivateMessage.h"

#include <gtest/gtest.h>

#include "silc/core/tests/TestHex.h"

namespace silc::wire {
namespace {

using test::Concat;
using test::Hex;

// "hi" with flags 0x0004: 6 + 2 bytes of fields and data, padded to 16.
TEST(PrivateMessage, PaddedLikeAChannelMessageWithoutIvOrMac) {
  auto encoded = EncodePrivateMessage(MessageFlag::Action, AsBytes("hi"));
  ASSERT_TRUE(encoded) << encoded.ErrorText();
  EXPECT_EQ(*encoded, Hex("0004 0002 6869 0008 0000000000000000"));
  auto decoded = DecodePrivateMessage(*encoded);
  ASSERT_TRUE(decoded) << decoded.ErrorText();
  EXPECT_EQ(decoded->flags, MessageFlag::Action);
  EXPECT_EQ(decoded->data, Hex("6869"));
  EXPECT_FALSE(decoded->signature);
  for (std::size_t length : {0u, 9u, 10u, 25u, 4096u}) {
    auto sized = EncodePrivateMessage(0, Bytes(length, 'x'));
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->size() % 16, 0u) << length;
    EXPECT_EQ(DecodePrivateMessage(*sized)->data.size(), length);
  }
  EXPECT_FALSE(EncodePrivateMessage(0, Bytes(0x10000, 'x')));
}

TEST(PrivateMessage, SignedMessageCarriesItsSignedPayload) {
  Bytes signedBytes;
  const Bytes key = Hex("00000008 0003 727361 0001");
  MessageSigner signer{kSilcPublicKey, key, [&](ByteView toSign) -> Result<Bytes> {
                         signedBytes.assign(toSign.begin(), toSign.end());
                         return Hex("aabbcc");
                       }};
  auto encoded = EncodePrivateMessage(0, AsBytes("hi"), &signer);
  ASSERT_TRUE(encoded) << encoded.ErrorText();
  const Bytes plaintext = Hex("0020 0002 6869 0008 0000000000000000");
  EXPECT_EQ(signedBytes, Concat({plaintext, Hex("000b 0001"), key}));
  EXPECT_EQ(*encoded, Concat({plaintext, Hex("000b 0001"), key, Hex("0003 aabbcc")}));
  auto decoded = DecodePrivateMessage(*encoded);
  ASSERT_TRUE(decoded) << decoded.ErrorText();
  ASSERT_TRUE(decoded->signature);
  EXPECT_EQ(decoded->signature->signature, Hex("aabbcc"));
  EXPECT_EQ(decoded->signature->signedData, signedBytes);

  MessageSigner failing{kSilcPublicKey, {}, [](ByteView) -> Result<Bytes> { return Error{"no key"}; }};
  EXPECT_FALSE(EncodePrivateMessage(0, AsBytes("hi"), &failing));
}

TEST(PrivateMessage, DecodingTakesAnyPaddingButNoShortField) {
  const struct {
    const char* what;
    Bytes payload;
    bool decodes;
  } cases[] = {
      {"no padding at all", Hex("0000 0002 6869 0000"), true},
      {"padding of one", Hex("0000 0002 6869 0001 00"), true},
      {"empty", {}, false},
      {"data longer than the payload", Hex("0000 0009 6869 0000"), false},
      {"no padding length", Hex("0000 0002 6869"), false},
      {"padding longer than the payload", Hex("0000 0002 6869 0004 00"), false},
      {"signed without a signed payload", Hex("0020 0002 6869 0000"), false},
      {"signed payload cut short", Hex("0020 0002 6869 0000 0000 0001 0003 aa"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(static_cast<bool>(DecodePrivateMessage(c.payload)), c.decodes) << c.what;
}

}  // namespace
}  // namespace silc::wire
