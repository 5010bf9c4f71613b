// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/KeyFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "KeyFileDir.h"
#include "TestKey.h"
#include "silc/keys/FileIo.h"

namespace silc::keys {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const char* name) { return std::string(KSS_KEY_FIXTURES) + "/" + name; }

Bytes ReadFile(const std::string& path) { return *ReadWholeFile(path, 1 << 20); }

std::string Hex(ByteView bytes) {
  std::string out;
  for (auto b : bytes) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
  return out;
}

using test::KeyFileDir;

// Files built from the documented layout by fixtures/make-fixtures.py, not by this library.
TEST(KeyFileFixture, PublicKeyLoadsAndReencodesByteForByte) {
  auto key = LoadPublicKey(Fixture("fixture.pub"));
  ASSERT_TRUE(key) << key.ErrorText();
  EXPECT_EQ(key->Owner().userName, "fixture");
  EXPECT_EQ(key->Owner().hostName, "host.example");
  EXPECT_EQ(key->Owner().realName, "Fixture Key");
  EXPECT_EQ(key->Exponent(), (Bytes{0xff, 0xfd}));  // 65533, not the usual 65537
  std::ifstream info(Fixture("fixture.txt"));
  std::string label, fingerprint;
  info >> label >> fingerprint;
  EXPECT_EQ(Hex(key->Fingerprint()), fingerprint);
  Bytes file = ReadFile(Fixture("fixture.pub"));
  EXPECT_EQ(EncodePublicKeyFile(*key), AsText(file));
}

TEST(KeyFileFixture, PrivateKeysLoadWithTheirPassphraseOnly) {
  struct Case {
    const char* file;
    const char* right;
    const char* wrong;
  };
  for (const Case& c : {Case{"fixture.prv", "secret", ""}, Case{"fixture-empty.prv", "", "secret"}}) {
    auto pair = LoadKeyPair(Fixture("fixture.pub"), Fixture(c.file), c.right);
    ASSERT_TRUE(pair) << c.file << ": " << pair.ErrorText();
    Bytes data(32, 7);
    EXPECT_TRUE(pair->Public().Verify(data, *pair->Sign(data))) << c.file;
    auto refused = LoadKeyPair(Fixture("fixture.pub"), Fixture(c.file), c.wrong);
    ASSERT_FALSE(refused) << c.file;
    EXPECT_NE(refused.ErrorText().find("passphrase"), std::string::npos) << refused.ErrorText();
  }
}

TEST(KeyFileFixture, BinaryPublicKeyBodyIsAccepted) {
  auto key = *LoadPublicKey(Fixture("fixture.pub"));
  Bytes file;
  ByteWriter(file)
      .Raw(std::string_view("-----BEGIN SILC PUBLIC KEY-----\n"))
      .Raw(key.Blob())
      .Raw(std::string_view("\n-----END SILC PUBLIC KEY-----\n"));
  auto back = DecodePublicKeyFile(file);
  ASSERT_TRUE(back) << back.ErrorText();
  EXPECT_EQ(*back, key);
}

TEST_F(KeyFileDir, KeyPairRoundTripsWithOwnerOnlyPrivateFile) {
  const KeyPair& pair = test::SharedKeyPair();
  for (const char* pass : {"pass phrase", ""}) {
    ASSERT_TRUE(SaveKeyPair(pair, Path("k.pub"), Path("k.prv"), pass));
    EXPECT_EQ(fs::status(Path("k.prv")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    auto back = LoadKeyPair(Path("k.pub"), Path("k.prv"), pass);
    ASSERT_TRUE(back) << back.ErrorText();
    EXPECT_EQ(back->Public(), pair.Public());
    Bytes data(20, 1);
    EXPECT_TRUE(pair.Public().Verify(data, *back->Sign(data)));
    EXPECT_FALSE(LoadKeyPair(Path("k.pub"), Path("k.prv"), "other"));
  }
  // Only the two key files remain: the temporary files were renamed into place.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST(KeyFiles, PrivateFileHasTheDocumentedFrame) {
  Bytes file = EncodePrivateKeyFile(test::SharedKeyPair().Private(), "x");
  std::string_view header = "-----BEGIN SILC PRIVATE KEY-----\n", footer = "\n-----END SILC PRIVATE KEY-----\n";
  ASSERT_TRUE(AsText(file).starts_with(header));
  ASSERT_TRUE(AsText(file).ends_with(footer));
  ByteView blob = ByteView(file).subspan(header.size(), file.size() - header.size() - footer.size());
  EXPECT_EQ(Bytes(blob.begin(), blob.begin() + 4), (Bytes{0x73, 0x8d, 0xf5, 0x31}));
  EXPECT_EQ((blob.size() - 4 - 12) % 16, 0u);  // magic, whole cipher blocks, 12-byte MAC
}

TEST(KeyFiles, RefusesDamagedOrMismatchedFiles) {
  Bytes good = EncodePrivateKeyFile(test::SharedKeyPair().Private(), "p");
  Bytes flipped = good;
  flipped[60] ^= 1;
  Bytes truncated(good.begin(), good.begin() + 60);
  Bytes noMagic = good;
  noMagic[34] ^= 1;
  for (const Bytes& file : {flipped, truncated, noMagic, Bytes{}})
    EXPECT_FALSE(DecodePrivateKeyFile(file, "p")) << file.size();

  std::string pub = EncodePublicKeyFile(test::SharedKeyPair().Public());
  EXPECT_FALSE(DecodePublicKeyFile(AsBytes(pub.substr(1))));
  EXPECT_FALSE(DecodePublicKeyFile(AsBytes(pub.substr(0, 60))));

  auto fixturePub = LoadPublicKey(Fixture("fixture.pub"));
  EXPECT_FALSE(KeyPair::Join(*fixturePub, test::SharedKeyPair().Private()));
}

}  // namespace
}  // namespace silc::keys
