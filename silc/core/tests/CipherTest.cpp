// SPDX-License-Identifier: Apache-2.0
#include "silc/core/Cipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "silc/core/tests/TestHex.h"

namespace silc {
namespace {

using test::Hex;

// NIST SP 800-38A, F.2.5 / F.5.5 (AES-256).
const Bytes kKey = Hex("603deb1015ca71be2b73aef0857d7781 1f352c073b6108d72d9810a30914dff4");
const Bytes kPlain = Hex("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51");
const Bytes kCbcIv = Hex("000102030405060708090a0b0c0d0e0f");
const Bytes kCbcCipher = Hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d");
const Bytes kCtrCipher = Hex("601ec313775789a5b7a7f504bbf3d228 f443e3ca4d62b59aca84e990cacaf5c5");

// One AES block, computed without the class under test.
Bytes AesBlock(ByteView key, ByteView block) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  Bytes out(16 + 16);
  int n = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key.data(), nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, out.data(), &n, block.data(), 16);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(16);
  return out;
}

Bytes Xor(ByteView a, ByteView b) {
  Bytes out(a.begin(), a.end());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] ^= b[i];
  return out;
}

Bytes Transform(Cipher& cipher, ByteView in) {
  Bytes out(in.size());
  EXPECT_TRUE(cipher.Apply(in, out.data()));
  return out;
}

TEST(Cipher, KnowsTheSilcNamesAndTheirKeyLengths) {
  EXPECT_EQ(Cipher::KeyLength("aes-256-ctr"), 32u);
  EXPECT_EQ(Cipher::KeyLength("aes-192-ctr"), 24u);
  EXPECT_EQ(Cipher::KeyLength("aes-128-ctr"), 16u);
  EXPECT_EQ(Cipher::KeyLength("aes-256-cbc"), 32u);
  EXPECT_EQ(Cipher::KeyLength("aes-192-cbc"), 24u);
  EXPECT_EQ(Cipher::KeyLength("aes-128-cbc"), 16u);
  for (std::string_view unknown : {"none", "twofish-256-cbc", "AES-256-CBC", "aes-256", ""})
    EXPECT_FALSE(Cipher::KeyLength(unknown)) << unknown;
  EXPECT_FALSE(Cipher::ForMessages("aes-256-cbc", ByteView(kKey).first(16), CipherDirection::Encrypt));
  EXPECT_FALSE(Cipher::ForMessages("blowfish", kKey, CipherDirection::Encrypt));
  EXPECT_FALSE(Cipher::ForPackets("aes-256-ctr", kKey, Bytes(8), Bytes(3), CipherDirection::Encrypt));
}

TEST(Cipher, CbcSessionChainsTheIvAcrossPackets) {
  Result<Cipher> enc = Cipher::ForPackets("aes-256-cbc", kKey, kCbcIv, {}, CipherDirection::Encrypt);
  ASSERT_TRUE(enc) << enc.ErrorText();
  // Two packets of one block each give the same bytes as one CBC run over both blocks.
  enc->BeginPacket();
  const Bytes first = Transform(*enc, ByteView(kPlain).first(16));
  enc->BeginPacket();
  const Bytes second = Transform(*enc, ByteView(kPlain).last(16));
  EXPECT_EQ(test::Concat({first, second}), kCbcCipher);

  Result<Cipher> dec = Cipher::ForPackets("aes-256-cbc", kKey, kCbcIv, {}, CipherDirection::Decrypt);
  ASSERT_TRUE(dec);
  dec->BeginPacket();
  EXPECT_EQ(Transform(*dec, first), Bytes(kPlain.begin(), kPlain.begin() + 16)) << "packet 1";
  dec->BeginPacket();
  EXPECT_EQ(Transform(*dec, second), Bytes(kPlain.begin() + 16, kPlain.end())) << "packet 2";
  std::uint8_t partial[15] = {};
  EXPECT_FALSE(dec->Apply(ByteView(partial), partial)) << "CBC takes whole blocks only";
}

TEST(Cipher, CtrSessionCounterBlockIsNonceThenIv64PlusPacketNumberThenBlockNumber) {
  // Real-network capture: nonce FA136254, IV[0..7] 6F263420234C7764; packets use ...7765, ...7766, ...
  const Bytes nonce = Hex("FA136254");
  const Bytes iv = Hex("6F263420234C7764 0011223344556677");
  Result<Cipher> enc = Cipher::ForPackets("aes-256-ctr", kKey, iv, nonce, CipherDirection::Encrypt);
  ASSERT_TRUE(enc) << enc.ErrorText();
  const Bytes plain(32, 0x5A);
  for (const char* counter : {"6F263420234C7765", "6F263420234C7766", "6F263420234C7767"}) {
    enc->BeginPacket();
    const Bytes got = Transform(*enc, plain);
    const Bytes block1 = AesBlock(kKey, Hex(std::string("FA136254") + counter + "00000001"));
    const Bytes block2 = AesBlock(kKey, Hex(std::string("FA136254") + counter + "00000002"));
    EXPECT_EQ(got, test::Concat({Xor(ByteView(plain).first(16), block1), Xor(ByteView(plain).first(16), block2)}))
        << counter;
  }
}

TEST(Cipher, CtrSessionCounterIsOne64BitNumber) {
  Result<Cipher> enc = Cipher::ForPackets("aes-256-ctr", kKey, Hex("00000001FFFFFFFF"), Hex("01020304"),
                                          CipherDirection::Encrypt);
  ASSERT_TRUE(enc);
  enc->BeginPacket();
  const Bytes zeros(16, 0);
  EXPECT_EQ(Transform(*enc, zeros), AesBlock(kKey, Hex("01020304 0000000200000000 00000001")));
}

TEST(Cipher, CtrMessageIvIsTheWholeCounterBlockIncrementedFirst) {
  // SP 800-38A uses f0..ff as the first counter block, so the message IV is one less.
  Result<Cipher> enc = Cipher::ForMessages("aes-256-ctr", kKey, CipherDirection::Encrypt);
  ASSERT_TRUE(enc);
  enc->BeginMessage(Hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfefe"));
  EXPECT_EQ(Transform(*enc, kPlain), kCtrCipher);
  // The increment carries through all 128 bits.
  enc->BeginMessage(Hex("0000000000000000ffffffffffffffff"));
  EXPECT_EQ(Transform(*enc, Bytes(16, 0)), AesBlock(kKey, Hex("00000000000000010000000000000000")));
}

TEST(Cipher, CbcMessageStartsFromEachMessagesIv) {
  Result<Cipher> enc = Cipher::ForMessages("aes-256-cbc", kKey, CipherDirection::Encrypt);
  Result<Cipher> dec = Cipher::ForMessages("aes-256-cbc", kKey, CipherDirection::Decrypt);
  ASSERT_TRUE(enc && dec);
  for (int round = 0; round < 2; ++round) {
    enc->BeginMessage(kCbcIv);
    EXPECT_EQ(Transform(*enc, kPlain), kCbcCipher) << "round " << round;
  }
  dec->BeginMessage(kCbcIv);
  EXPECT_EQ(Transform(*dec, kCbcCipher), kPlain);
}

TEST(Cipher, ShorterAesVariantsWork) {
  // SP 800-38A F.2.1: AES-128-CBC.
  Result<Cipher> enc = Cipher::ForMessages("aes-128-cbc", Hex("2b7e151628aed2a6abf7158809cf4f3c"),
                                           CipherDirection::Encrypt);
  ASSERT_TRUE(enc);
  enc->BeginMessage(kCbcIv);
  EXPECT_EQ(Transform(*enc, ByteView(kPlain).first(16)), Hex("7649abac8119b246cee98e9b12e9197d"));
  Result<Cipher> ctr = Cipher::ForMessages("aes-192-ctr", Bytes(24, 1), CipherDirection::Decrypt);
  ASSERT_TRUE(ctr);
  EXPECT_EQ(ctr->KeySize(), 24u);
  EXPECT_EQ(ctr->Mode(), CipherMode::Ctr);
}

}  // namespace
}  // namespace silc
