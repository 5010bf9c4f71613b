// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/PublicKey.h"

#include <gtest/gtest.h>
#include <openssl/rsa.h>

#include "TestKey.h"
#include "silc/core/Hash.h"
#include "silc/keys/OpenSsl.h"

namespace silc::keys {
namespace {

// A blob laid out by hand: u32 rest length, u16 "rsa", u16 identifier, u32 e, u32 n.
Bytes HandBlob(std::uint32_t lengthField, ByteView e, ByteView n, std::string_view ident = "UN=a, HN=b") {
  Bytes blob = {0, 0, 0, 0, 0, 3, 'r', 's', 'a', 0, static_cast<std::uint8_t>(ident.size())};
  blob.insert(blob.end(), ident.begin(), ident.end());
  ByteWriter(blob).Len32(e).Len32(n);
  std::uint32_t len = lengthField ? lengthField : static_cast<std::uint32_t>(blob.size() - 4);
  for (int i = 0; i < 4; ++i) blob[i] = static_cast<std::uint8_t>(len >> (24 - 8 * i));
  return blob;
}

const Bytes kE = {0x01, 0x00, 0x01};
Bytes Modulus() { return test::SharedKeyPair().Public().Modulus(); }

TEST(PublicKey, FingerprintTextGroupsFourHexDigits) {
  EXPECT_EQ(FingerprintText(Bytes{0x1a, 0x2b, 0x3c, 0x4d, 0x05}), "1A2B 3C4D 05");
  EXPECT_EQ(FingerprintText({}), "");
}

TEST(PublicKey, ReadsHandMadeBlobAndItsAlternativeLengthField) {
  Bytes blob = HandBlob(0, kE, Modulus());
  auto key = PublicKey::FromBlob(blob);
  ASSERT_TRUE(key) << key.ErrorText();
  EXPECT_EQ(key->Owner().userName, "a");
  EXPECT_EQ(key->Modulus(), Modulus());
  EXPECT_EQ(key->Exponent(), kE);
  EXPECT_EQ(key->Fingerprint(), Hash::ByName("sha1")->Digest(blob));
  // Some software writes the whole length instead of the rest; both are accepted.
  EXPECT_TRUE(PublicKey::FromBlob(HandBlob(static_cast<std::uint32_t>(blob.size()), kE, Modulus())));
}

TEST(PublicKey, OurBlobHasTheDocumentedLayout) {
  const PublicKey& key = test::SharedKeyPair().Public();
  EXPECT_EQ(key.Blob(), HandBlob(0, key.Exponent(), key.Modulus(),
                                 "UN=tester, HN=test.example, RN=Test User, E=tester@test.example"));
}

TEST(PublicKey, RefusesMalformedBlobs) {
  Bytes good = HandBlob(0, kE, Modulus());
  Bytes trailing = good;
  trailing.push_back(0);
  Bytes truncated(good.begin(), good.end() - 1);
  Bytes dsa = good;
  dsa[6] = 'd';
  const Bytes cases[] = {
      {},
      {0, 0, 0},
      trailing,
      truncated,
      dsa,
      HandBlob(7, kE, Modulus()),
      HandBlob(0, kE, Modulus(), "UN=only-user"),
      HandBlob(0, {}, Modulus()),
      HandBlob(0, kE, {}),
      HandBlob(0, kE, Bytes(2000, 0xff)),
  };
  for (const Bytes& blob : cases) EXPECT_FALSE(PublicKey::FromBlob(blob)) << blob.size();
}

TEST(PublicKey, SignsRawDataWithTypeOnePaddingAndNoDigestInfo) {
  const KeyPair& pair = test::SharedKeyPair();
  Bytes hash = Hash::ByName("sha256")->Digest(AsBytes("exchange"));
  auto sig = pair.Sign(hash);
  ASSERT_TRUE(sig);
  ASSERT_EQ(sig->size(), pair.Public().ModulusSize());

  // Undo the RSA operation without removing padding: 00 01 FF..FF 00 followed by the bare hash.
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pair.Public().Evp().get(), nullptr));
  Bytes block(sig->size());
  std::size_t len = block.size();
  ASSERT_EQ(EVP_PKEY_verify_recover_init(ctx.get()), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING), 1);
  ASSERT_EQ(EVP_PKEY_verify_recover(ctx.get(), block.data(), &len, sig->data(), sig->size()), 1);
  std::size_t padEnd = block.size() - hash.size() - 1;
  EXPECT_EQ(block[0], 0x00);
  EXPECT_EQ(block[1], 0x01);
  for (std::size_t i = 2; i < padEnd; ++i) ASSERT_EQ(block[i], 0xff) << i;
  EXPECT_EQ(block[padEnd], 0x00);
  EXPECT_TRUE(std::equal(hash.begin(), hash.end(), block.begin() + static_cast<std::ptrdiff_t>(padEnd) + 1));
}

TEST(PublicKey, VerifyAcceptsOnlyTheSignedData) {
  const KeyPair& pair = test::SharedKeyPair();
  Bytes data = Hash::ByName("sha1")->Digest(AsBytes("x"));
  Bytes sig = *pair.Sign(data);
  EXPECT_TRUE(pair.Public().Verify(data, sig));
  Bytes otherData = data;
  otherData[0] ^= 1;
  Bytes otherSig = sig;
  otherSig[10] ^= 1;
  EXPECT_FALSE(pair.Public().Verify(otherData, sig));
  EXPECT_FALSE(pair.Public().Verify(data, otherSig));
  EXPECT_FALSE(pair.Public().Verify(data, {}));
  EXPECT_FALSE(pair.Public().Verify(data, Bytes(sig.size() + 1, 1)));
}

}  // namespace
}  // namespace silc::keys
