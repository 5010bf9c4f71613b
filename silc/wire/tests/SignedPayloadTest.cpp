// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/SignedPayload.h"

#include <gtest/gtest.h>

#include "silc/core/tests/TestHex.h"

namespace silc::wire {
namespace {

using test::Concat;
using test::Hex;

TEST(SignedPayload, SignatureCoversThePlaintextAndTheKeyFields) {
  const Bytes plaintext = Hex("0020 0002 6869 000c 000102030405060708090a0b");
  const Bytes key = Hex("00000008 0003 727361 0001");
  const Bytes payload = Concat({Hex("000b 0001"), key, Hex("0003 aabbcc")});
  auto signature = DecodeSignedPayload(payload, plaintext);
  ASSERT_TRUE(signature) << signature.ErrorText();
  EXPECT_EQ(signature->publicKeyType, 1);
  EXPECT_EQ(signature->publicKey, key);
  EXPECT_EQ(signature->signature, Hex("aabbcc"));
  EXPECT_EQ(signature->signedData, Concat({plaintext, Hex("000b 0001"), key}));

  // Real clients carry no key: an empty key with its type.
  auto keyless = DecodeSignedPayload(Hex("0000 0001 0001 ff"), plaintext);
  ASSERT_TRUE(keyless) << keyless.ErrorText();
  EXPECT_TRUE(keyless->publicKey.empty());
  EXPECT_EQ(keyless->signedData, Concat({plaintext, Hex("0000 0001")}));
}

TEST(SignedPayload, EveryLengthMustMatch) {
  struct Case {
    const char* what;
    Bytes payload;
  };
  const Case cases[] = {
      {"empty", {}},
      {"key type cut short", Hex("0000 00")},
      {"key longer than the payload", Hex("0009 0001 aabb 0001 ff")},
      {"no signature length", Hex("0002 0001 aabb")},
      {"signature longer than the payload", Hex("0000 0001 0004 aabbcc")},
      {"signature shorter than the payload", Hex("0000 0001 0002 aabbcc")},
      {"empty signature", Hex("0000 0001 0000")},
      {"oversized signature", Concat({Hex("0000 0001 0401"), Bytes(kMaxSignatureLength + 1, 0x5a)})},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodeSignedPayload(c.payload, Hex("00"))) << c.what;
  EXPECT_TRUE(DecodeSignedPayload(Concat({Hex("0000 0001 0400"), Bytes(kMaxSignatureLength, 0x5a)}), {}));
}

TEST(SignedPayload, PublicKeyPayloadFillsItsBytes) {
  const Bytes key = Hex("00000008 0003 727361 0001");
  const Bytes encoded = EncodePublicKeyPayload(kSilcPublicKey, key);
  EXPECT_EQ(encoded, Concat({Hex("000b 0001"), key}));
  auto decoded = DecodePublicKeyPayload(encoded);
  ASSERT_TRUE(decoded) << decoded.ErrorText();
  EXPECT_EQ(decoded->type, kSilcPublicKey);
  EXPECT_EQ(Bytes(decoded->key.begin(), decoded->key.end()), key);

  EXPECT_FALSE(DecodePublicKeyPayload(Concat({encoded, Hex("00")}))) << "trailing byte";
  EXPECT_FALSE(DecodePublicKeyPayload(Bytes(encoded.begin(), encoded.end() - 1))) << "cut short";
  EXPECT_FALSE(DecodePublicKeyPayload(Hex("0000"))) << "no type";
}

}  // namespace
}  // namespace silc::wire
