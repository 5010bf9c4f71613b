// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "DataTransfer_SILC/ChannelName.h"
#include "DataTransfer_SILC/KeyFiles.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "DataTransfer_SILC/tests/FakeHost.h"
#include "common/KUIDList.h"
#include "silc/keys/KeyFiles.h"

namespace Kestrova {
namespace {

class Receiver final : public KIChunkReceiver {
 public:
  KIObjectBase* QueryInterface(const KUID&) override { return nullptr; }
  void ListInterfaces(KIKUIDList1*) override {}
  const char* GetName() override { return "receiver"; }
  bool ReceiveChunk(KIXMLNode1*) override { return true; }
};

constexpr KUID kKind = KUID::FromText("{00112233-4455-6677-8899-AABBCCDDEEFF}");
constexpr KUID kNearKind = KUID::FromText("{00112233-4455-6677-8899-AABBCCDDEEFE}");

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const silc::keys::KeyPair& SmallKeyPair() {
  static const silc::keys::KeyPair pair =
      *silc::keys::KeyPair::Generate(silc::keys::DefaultIdentifier("test", "host.example", "Test"), 1024);
  return pair;
}

// A key directory of the test's own, offered by the fake host.
class KeyDirectory {
 public:
  KeyDirectory() {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    fakehost::OfferKeyDirectory(path_.c_str());
  }
  ~KeyDirectory() { std::filesystem::remove_all(path_); }
  KeyPairPaths Files() const { return KeyPairIn(path_); }

 private:
  const std::string path_ =
      (std::filesystem::temp_directory_path() / ("kss-transfer-keys-" + std::to_string(getpid()))).string();
};

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override { fakehost::OfferKeyDirectory(nullptr); }

  std::vector<KIChunkReceiver*> ReceiversOf(const KUID& id) {
    std::vector<KIChunkReceiver*> found;
    const auto [first, last] = transfer.subscribers.equal_range(id);
    for (auto it = first; it != last; ++it) found.push_back(it->second);
    return found;
  }

  SilcDataTransfer transfer;
  KIAcceptConfiguration1* configuration = &transfer;
  KIDataTransfer1* data = &transfer;
  KIScheduledObject* scheduling = &transfer;
  Receiver a, b;
};

TEST_F(TransferTest, EveryFaceAnswersTheFourIdentifiersWithTheFaceTheTableNames) {
  EXPECT_EQ(static_cast<void*>(configuration), static_cast<void*>(&transfer));
  for (KIObjectBase* face : std::vector<KIObjectBase*>{configuration, data, scheduling}) {
    EXPECT_EQ(face->QueryInterface(KIAcceptConfiguration1::kId), configuration);
    EXPECT_EQ(face->QueryInterface(KIAcceptConfiguration1::kIdAlternate), configuration);
    EXPECT_EQ(face->QueryInterface(KIDataTransfer1::kId), data);
    EXPECT_EQ(face->QueryInterface(KIScheduledObject::kId), scheduling);
    EXPECT_EQ(face->QueryInterface(KIXMLNode1::kId), nullptr);
    EXPECT_STREQ(face->GetName(), " ## NAME ## [.\\DataTransfer_SILC]");
    KUIDList ids;
    face->ListInterfaces(&ids);
    std::vector<KUID> listed;
    while (!ids.IsAtEnd()) listed.push_back(*ids.GetNext());
    EXPECT_EQ(listed, (std::vector<KUID>{KIAcceptConfiguration1::kId, KIAcceptConfiguration1::kIdAlternate,
                                         KIDataTransfer1::kId, KIScheduledObject::kId}));
  }
}

TEST_F(TransferTest, FixedAnswersHoldInEveryState) {
  for (int state = 0; state < 3; ++state) {
    EXPECT_EQ(scheduling->GetSchedulingHintA(), 1);
    EXPECT_EQ(scheduling->GetSchedulingHintB(), 0);
    EXPECT_STREQ(scheduling->GetDisplayName(), "DataTransfer::SILC");
    if (state == 0) scheduling->RunStep();
    if (state == 1) scheduling->Stop();
  }
}

TEST_F(TransferTest, BeforeTheFirstStepProgressIsZeroAndTheObjectRuns) {
  EXPECT_EQ(scheduling->GetProgress(), 0.0f);
  EXPECT_TRUE(scheduling->IsRunning(0));
  EXPECT_FALSE(transfer.started);
}

TEST_F(TransferTest, WithoutADirectoryProviderTheBringUpFailsAndIsRetried) {
  EXPECT_EQ(scheduling->RunStep(), -1.0f);
  EXPECT_FALSE(transfer.started);
  EXPECT_EQ(scheduling->GetProgress(), 0.0f);
  EXPECT_TRUE(scheduling->IsRunning(0));

  fakehost::OfferKeyDirectory("/nonexistent");
  const int queries = fakehost::DirectoryQueries();
  EXPECT_EQ(scheduling->RunStep(), -1.0f);  // no key pair can be made there
  EXPECT_EQ(fakehost::DirectoryQueries(), queries + 1);
}

TEST_F(TransferTest, AKeyPairThatDoesNotLoadIsLeftAsItIsAndTheBringUpFailsWithOneLine) {
  struct Case {
    const char* what;
    std::function<void(const KeyPairPaths&)> make;  // the bring-up reads them without a passphrase
    const char* advice;
  };
  const Case cases[] = {
      {"saved under a passphrase",
       [](const KeyPairPaths& files) {
         ASSERT_TRUE(silc::keys::SaveKeyPair(SmallKeyPair(), files.publicKey, files.privateKey, "secret"));
       },
       "set KSS_SILC_PASSPHRASE"},
      {"private file of another kind",
       [](const KeyPairPaths& files) {
         ASSERT_TRUE(silc::keys::SaveKeyPair(SmallKeyPair(), files.publicKey, files.privateKey, ""));
         std::ofstream(files.privateKey) << "-----BEGIN OPENSSH PRIVATE KEY-----\n";
       },
       "away to make a new identity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDirectory directory;
    const KeyPairPaths files = directory.Files();
    c.make(files);
    const std::string publicBefore = FileText(files.publicKey), privateBefore = FileText(files.privateKey);
    SilcDataTransfer fresh;
    fresh.server = "127.0.0.1:1";

    CaptureStderr();
    EXPECT_EQ(fresh.RunStep(), -1.0f);
    const std::string error = GetCapturedStderr();
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_NE(error.find(files.privateKey), std::string::npos) << error;
    EXPECT_NE(error.find(c.advice), std::string::npos) << error;
    EXPECT_EQ(fresh.GetProgress(), -1.0f);
    EXPECT_FALSE(fresh.started);

    const int queries = fakehost::DirectoryQueries();
    CaptureStderr();
    EXPECT_EQ(fresh.RunStep(), -1.0f);  // failed for good: no new attempt, no second line
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(fakehost::DirectoryQueries(), queries);
    EXPECT_EQ(fresh.GetProgress(), -1.0f);
    EXPECT_EQ(FileText(files.publicKey), publicBefore);
    EXPECT_EQ(FileText(files.privateKey), privateBefore);
  }
}

TEST_F(TransferTest, APrivateKeyFileOpenToOthersIsNamedOnce) {
  KeyDirectory directory;
  const KeyPairPaths files = directory.Files();
  ASSERT_TRUE(silc::keys::SaveKeyPair(SmallKeyPair(), files.publicKey, files.privateKey, ""));
  ASSERT_EQ(chmod(files.privateKey.c_str(), 0644), 0);
  SilcDataTransfer fresh;
  fresh.server = "host:0";  // the bring-up fails after the keys, so every step tries again

  CaptureStderr();
  EXPECT_EQ(fresh.RunStep(), -1.0f);
  EXPECT_EQ(fresh.RunStep(), -1.0f);
  const std::string error = GetCapturedStderr();
  const std::string fix = "chmod 600 " + files.privateKey;
  const auto first = error.find(fix);
  EXPECT_NE(first, std::string::npos) << error;
  EXPECT_EQ(error.find(fix, first + 1), std::string::npos) << error;
}

TEST_F(TransferTest, TheBringUpNamesAnUnnamedChannelAfterTheWorkingDirectoryAndKeepsAConfiguredOne) {
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  scheduling->RunStep();
  EXPECT_EQ(transfer.channelName, ChannelNameForDirectory(cwd));

  SilcDataTransfer configured;
  configured.channelName = "chosen";
  configured.RunStep();
  EXPECT_EQ(configured.channelName, "chosen");
}

TEST_F(TransferTest, SubscribeKeepsOrderAndIgnoresRepeatsAndNull) {
  data->Subscribe(&a, kKind);
  data->Subscribe(&b, kKind);
  data->Subscribe(&a, kKind);
  data->Subscribe(nullptr, kKind);
  data->Subscribe(&a, kNearKind);
  EXPECT_EQ(ReceiversOf(kKind), (std::vector<KIChunkReceiver*>{&a, &b}));
  EXPECT_EQ(ReceiversOf(kNearKind), std::vector<KIChunkReceiver*>{&a});
  EXPECT_EQ(transfer.subscribers.size(), 3u);
}

TEST_F(TransferTest, StopBeforeTheBringUpOnlyEmptiesTheTableAndStillTakesSubscriptions) {
  data->Subscribe(&a, kKind);
  scheduling->Stop();
  EXPECT_TRUE(transfer.subscribers.empty());
  EXPECT_FALSE(transfer.stopped);
  data->Subscribe(&b, kKind);
  EXPECT_EQ(ReceiversOf(kKind), std::vector<KIChunkReceiver*>{&b});

  KeyDirectory directory;
  const KeyPairPaths files = directory.Files();
  ASSERT_TRUE(silc::keys::SaveKeyPair(SmallKeyPair(), files.publicKey, files.privateKey, ""));
  transfer.server = "127.0.0.1:1";
  EXPECT_EQ(scheduling->RunStep(), 1.0f);  // the bring-up runs as if no Stop had come
  EXPECT_TRUE(transfer.started);
  EXPECT_NE(transfer.client, nullptr);
  scheduling->Stop();
  EXPECT_TRUE(transfer.subscribers.empty());
  EXPECT_TRUE(transfer.stopped);
  EXPECT_EQ(transfer.client, nullptr);
}

}  // namespace
}  // namespace Kestrova
