// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "silc/core/tests/TestHex.h"
#include "silc/ske/DhGroup.h"
#include "silc/ske/KeyDerivation.h"

namespace silc::ske {
namespace {

using silc::test::Hex;
using test::Cat;

Bytes Labeled(std::uint8_t label, ByteView d) { return Cat({Bytes{label}, d}); }

TEST(KeyMaterial, SixValuesWithPinnedLengthsAndSha1Expansion) {
  Hash sha1 = *Hash::ByName("sha1");
  Bytes d = Cat({Bytes(128, 0x42), Bytes(20, 0x17)});  // K | HASH
  KeyMaterial m = ProcessKeyMaterial(sha1, d, 32, "aes-256-cbc", "hmac-sha256-96");

  Bytes iv0 = sha1.Digest(Labeled(0, d)), iv1 = sha1.Digest(Labeled(1, d));
  EXPECT_EQ(m.sendIv, Bytes(iv0.begin(), iv0.begin() + 16));
  EXPECT_EQ(m.receiveIv, Bytes(iv1.begin(), iv1.begin() + 16));
  // SHA-1 gives 20 bytes; the 32-byte key continues with hash(D | K1).
  Bytes k1 = sha1.Digest(Labeled(2, d));
  Bytes k2 = sha1.Digest(Cat({d, k1}));
  Bytes sendKey = Cat({k1, k2});
  sendKey.resize(32);
  EXPECT_EQ(m.sendKey, sendKey);
  Bytes r1 = sha1.Digest(Labeled(3, d));
  EXPECT_EQ(Bytes(m.receiveKey.begin(), m.receiveKey.begin() + 20), r1);
  // HMAC keys are the whole hash output, not the HMAC's length.
  EXPECT_EQ(m.sendHmacKey, sha1.Digest(Labeled(4, d)));
  EXPECT_EQ(m.receiveHmacKey, sha1.Digest(Labeled(5, d)));
  EXPECT_EQ(m.hash, "sha1");
}

TEST(KeyMaterial, Sha256KeysNeedNoExpansion) {
  Hash sha256 = *Hash::ByName("sha256");
  Bytes d(50, 9);
  KeyMaterial m = ProcessKeyMaterial(sha256, d, 32, "aes-256-ctr", "hmac-sha1-96");
  EXPECT_EQ(m.sendKey, sha256.Digest(Labeled(2, d)));
  EXPECT_EQ(m.sendHmacKey.size(), 32u);
}

TEST(KeyMaterial, ExchangeHashesConcatenateInTheDocumentedOrder) {
  Hash sha256 = *Hash::ByName("sha256");
  Bytes start{1}, rkey{2, 2}, ikey{3, 3, 3}, e{4}, f{5}, k{6};
  EXPECT_EQ(InitiatorHash(sha256, start, ikey, e), sha256.Digest(Bytes{1, 3, 3, 3, 4}));
  EXPECT_EQ(ExchangeHash(sha256, start, rkey, ikey, e, f, k), sha256.Digest(Bytes{1, 2, 2, 3, 3, 3, 4, 5, 6}));
  KeyMaterial m = ExchangeKeyMaterial(sha256, k, Bytes{9, 8, 7, 6, 5}, 32, "aes-256-ctr", "hmac-sha256-96");
  EXPECT_EQ(m.ctrNonce, (Bytes{9, 8, 7, 6}));
  Bytes iv = sha256.Digest(Bytes{0, 6, 9, 8, 7, 6, 5});
  iv.resize(16);
  EXPECT_EQ(m.sendIv, iv);
}

// Vectors computed from the published description of the processing; the first is also the deployed clients'.
TEST(KeyMaterial, ChannelPrivateKeyFromASecretCutsEachPieceTo16Bytes) {
  Bytes binary;
  for (int i = 0; i < 1024; ++i) binary.push_back(static_cast<std::uint8_t>(i));
  const struct {
    ByteView secret;
    const char* key;
  } cases[] = {
      {AsBytes("s3cret"), "affb26c364843ba2b651493252636276e1e3faed1ad6ac24956dcfbf86abb685"},
      {{}, "c4ea21bb365bbeeaf5f2c654883e56d1e2de0f3a6e6b277e412612b29ea5c42f"},
      {binary, "2502df0e99e40805542727346f3a09aed9a18047203fea28fce7b14a8290a002"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChannelPrivateKey(c.secret), Hex(c.key)) << c.secret.size() << "-byte secret";
  // The HMAC key of the channel key made from it (hash of the cipher key with the HMAC's hash, whole).
  EXPECT_EQ(Hash::ByName("sha1")->Digest(ChannelPrivateKey(AsBytes("s3cret"))),
            Hex("fb0d0f367ed2acc0623a0c391db9d6b0bca0ffe1"));
}

TEST(DhGroup, BothSidesAgreeInEachGroup) {
  for (const char* name : {"diffie-hellman-group1", "diffie-hellman-group2"}) {
    DhGroup group = *DhGroup::ByName(name);
    DhKey a = *DhKey::Generate(group), b = *DhKey::Generate(group);
    EXPECT_LE(a.PublicValue().size(), group.Prime().size()) << name;
    auto ab = a.SharedSecret(b.PublicValue()), ba = b.SharedSecret(a.PublicValue());
    ASSERT_TRUE(ab && ba) << name;
    EXPECT_EQ(*ab, *ba);
    EXPECT_NE(ab->front(), 0);  // minimal encoding
  }
  EXPECT_FALSE(DhGroup::ByName("diffie-hellman-group3"));
  EXPECT_EQ(DhGroup::ByName("diffie-hellman-group2")->Prime().size(), 192u);
  EXPECT_EQ(DhGroup::ByName("diffie-hellman-group1")->Prime().size(), 128u);
}

TEST(DhGroup, RefusesDegeneratePeerValues) {
  DhGroup group = *DhGroup::ByName("diffie-hellman-group1");
  DhKey a = *DhKey::Generate(group);
  Bytes p(group.Prime().begin(), group.Prime().end());
  Bytes pMinus1 = p;
  pMinus1.back() -= 1;
  Bytes above = p;
  above.insert(above.begin(), 1);
  const Bytes values[] = {Bytes{}, Bytes{0}, Bytes{1}, pMinus1, p, above, Bytes(200, 0xff)};
  for (std::size_t i = 0; i < std::size(values); ++i) EXPECT_FALSE(a.SharedSecret(values[i])) << i;
}

}  // namespace
}  // namespace silc::ske
