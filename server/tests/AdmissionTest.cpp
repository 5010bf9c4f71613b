// SPDX-License-Identifier: Apache-2.0
#include "server/Admission.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "silc/keys/KeyFiles.h"
#include "silc/keys/KeyPair.h"

namespace silc::server {
namespace {

const keys::KeyPair& Key(int which) {
  static const keys::KeyPair first = *keys::KeyPair::Generate(keys::DefaultIdentifier("a", "a.example", ""), 1024);
  static const keys::KeyPair second = *keys::KeyPair::Generate(keys::DefaultIdentifier("b", "b.example", ""), 1024);
  return which == 0 ? first : second;
}

ske::Session SessionOf(const keys::KeyPair& key) {
  ske::Session session;
  session.peerKey = key.Public();
  return session;
}

class AdmissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("silc-admission-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "keys");
    ASSERT_TRUE(keys::SavePublicKey(dir / "keys" / "first.pub", Key(0).Public()));
    Write("passphrase", "open sesame\n", 0600);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Write(const std::string& name, const std::string& text, mode_t mode = 0644) {
    const std::string path = dir / name;
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }

  std::filesystem::path dir;
};

TEST_F(AdmissionTest, AsksForAndChecksWhatIsConfigured) {
  const struct {
    bool passphrase;
    bool keys;
    ske::AuthMethod method;
    const char* described;
    const char* refusal;  // of a client whose key is not allowed
  } cases[] = {
      {false, false, ske::AuthMethod::None, "no authentication", ""},
      {true, false, ske::AuthMethod::Passphrase, "a passphrase", "no matching passphrase"},
      {false, true, ske::AuthMethod::PublicKey, "1 allowed key", "public key * not among the allowed keys"},
      {true, true, ske::AuthMethod::PublicKey, "a passphrase or 1 allowed key",
       "no matching passphrase, public key * not among the allowed keys"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.described);
    Options options;
    if (c.passphrase) options.passphraseFile = dir / "passphrase";
    if (c.keys) options.allowedKeysDir = dir / "keys";
    auto loaded = Admission::Load(options);
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    EXPECT_TRUE(loaded->warnings.empty());
    const Admission& admission = *loaded->admission;
    EXPECT_EQ(admission.Method(), c.method);
    EXPECT_EQ(admission.Describe(), c.described);

    const ske::AuthServerConfig allowed = admission.ConfigFor(SessionOf(Key(0)));
    EXPECT_EQ(allowed.method, c.method);
    EXPECT_EQ(AsText(allowed.passphrase), c.passphrase ? "open sesame" : "");
    EXPECT_EQ(allowed.clientKey.has_value(), c.keys);
    const ske::Session stranger = SessionOf(Key(1));
    EXPECT_FALSE(admission.ConfigFor(stranger).clientKey);
    const std::string fingerprint = keys::FingerprintText(Key(1).Public().Fingerprint());
    std::string refusal = c.refusal;
    if (auto star = refusal.find('*'); star != std::string::npos) refusal.replace(star, 1, fingerprint);
    EXPECT_EQ(admission.Refusal(stranger), refusal);
  }
}

// A file that cannot be used stops the start-up (or leaves a reload undone); what only weakens the admission is
// warned about.
TEST_F(AdmissionTest, NamesTheFilesItCannotUseAndWarnsAboutWeakOnes) {
  const std::string missing = dir / "missing";
  std::filesystem::create_directories(dir / "mixed");
  std::filesystem::create_directories(dir / "none");
  std::filesystem::copy_file(dir / "keys" / "first.pub", dir / "mixed" / "first.pub");
  Write("mixed/notes.txt", "not a key");
  const struct {
    std::string passphraseFile;
    std::string keysDir;
    std::string problem;  // the start of the error, or a warning
    bool fails;
  } cases[] = {
      {missing, "", "cannot read the passphrase file " + missing, true},
      {Write("empty", "\n", 0600), "", "the passphrase in " + (dir / "empty").string() + " is empty", true},
      {"", missing, "allowed keys: cannot read the directory " + missing, true},
      {Write("open", "pw", 0644), "", "the passphrase file " + (dir / "open").string() + " is open to other users",
       false},
      {"", dir / "mixed", "skipped a file among the allowed keys: " + (dir / "mixed" / "notes.txt").string(), false},
      {"", dir / "none", "no public key in " + (dir / "none").string() + ": no client gets in with a key", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    Options options;
    options.passphraseFile = c.passphraseFile;
    options.allowedKeysDir = c.keysDir;
    auto loaded = Admission::Load(options);
    ASSERT_EQ(!loaded, c.fails);
    if (c.fails) {
      EXPECT_TRUE(loaded.ErrorText().starts_with(c.problem)) << loaded.ErrorText();
      continue;
    }
    ASSERT_EQ(loaded->warnings.size(), 1u);
    EXPECT_TRUE(loaded->warnings[0].starts_with(c.problem)) << loaded->warnings[0];
  }
}

}  // namespace
}  // namespace silc::server
