// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "DataTransfer_SILC/Settings.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "DataTransfer_SILC/tests/FakeHost.h"
#include "xml/XmlNode.h"
#include "xml/XmlText.h"

namespace Kestrova {
namespace {

// Configures `transfer` with the root element of `text`; the result of Configure.
bool Configure(SilcDataTransfer& transfer, const std::string& text) {
  XmlDocumentPtr document = MakeXml<TiXmlDocument>();
  ReadXml(text.data(), text.size(), *document);
  return static_cast<KIAcceptConfiguration1&>(transfer).Configure(NodeFace(document->RootElement()));
}

TEST(Configure, TakesTheTextOfTheFirstServerAndChannelChildren) {
  const std::string defaultServer = Installation().defaultServer;
  const struct {
    const char* configuration;
    std::string server;
    std::string channel;
  } cases[] = {
      {"<c><server>silc.example.net:7000</server><channel>team room</channel><other>x</other></c>",
       "silc.example.net:7000", "team room"},
      {"<c><server>127.0.0.1</server></c>", "127.0.0.1", ""},
      {"<c><channel>first</channel><channel>second</channel></c>", defaultServer, "first"},
      {"<c><server /><channel></channel></c>", defaultServer, ""},
      {"<c><server><!--note-->a.example</server><channel><x>b</x>c</channel></c>", defaultServer, ""},
      {"<c><Server>a.example</Server></c>", defaultServer, ""},
      {"<c />", defaultServer, ""},
  };
  for (const auto& c : cases) {
    SilcDataTransfer transfer;
    EXPECT_TRUE(Configure(transfer, c.configuration)) << c.configuration;
    EXPECT_EQ(transfer.server, c.server) << c.configuration;
    EXPECT_EQ(transfer.channelName, c.channel) << c.configuration;
  }
}

TEST(Configure, SigningAndTrustedKeysAreOptInChildren) {
  SilcDataTransfer plain;
  EXPECT_TRUE(Configure(plain, "<c><server>a.example</server></c>"));
  EXPECT_EQ(plain.sign, "");
  EXPECT_EQ(plain.trustedKeysDirectory, "");
  SilcDataTransfer strict;
  EXPECT_TRUE(Configure(strict, "<c><sign>yes</sign><trusted-keys>/etc/kss/trusted</trusted-keys></c>"));
  EXPECT_EQ(strict.sign, "yes");
  EXPECT_EQ(strict.trustedKeysDirectory, "/etc/kss/trusted");
}

// Reconnection and fallback servers are opt-in; a fallback list is read whole or not at all.
TEST(Configure, ReconnectionAndFallbackServersAreOptInChildren) {
  SilcDataTransfer plain;
  EXPECT_TRUE(Configure(plain, "<c><server>a.example</server></c>"));
  EXPECT_FALSE(plain.reconnect);
  EXPECT_TRUE(plain.fallbackServers.empty());
  SilcDataTransfer staying;
  EXPECT_TRUE(Configure(staying, "<c><reconnect>yes</reconnect>"
                                 "<fallback-servers> b.example:7000  [::1]:7001\tc.example </fallback-servers></c>"));
  EXPECT_TRUE(staying.reconnect);
  EXPECT_EQ(staying.fallbackServers, (std::vector<std::string>{"b.example:7000", "[::1]:7001", "c.example"}));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(Configure(staying, "<c><reconnect>no</reconnect><fallback-servers>d.example host:0</fallback-servers></c>"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "MyBot: Bad fallback-servers setting: \"host:0\" is no server; give host, host:port or [address]:port, "
            "separated by spaces\n");
  EXPECT_FALSE(staying.reconnect);
  EXPECT_EQ(staying.fallbackServers.size(), 3u) << "a bad list leaves the one before";
}

// The nickname is opt-in; one that servers would refuse is said, masked, and leaves the one before.
TEST(Configure, ANicknameIsOptInAndOneServersWouldRefuseIsRefused) {
  SilcDataTransfer transfer;
  EXPECT_TRUE(Configure(transfer, "<c><server>a.example</server></c>"));
  EXPECT_TRUE(transfer.ownNickname.empty());
  EXPECT_TRUE(Configure(transfer, "<c><nickname>fleet-7</nickname></c>"));
  EXPECT_EQ(transfer.ownNickname, "fleet-7");
  for (const std::string& bad : {std::string("two words"), std::string("a@b"), std::string("tab\tbed"),
                                 std::string(129, 'n')}) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Configure(transfer, "<c><nickname>" + bad + "</nickname></c>")) << bad;
    const std::string line = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(line.starts_with("MyBot: Bad nickname setting: \"")) << line;
    EXPECT_EQ(line.find('\t'), std::string::npos) << line;
    EXPECT_EQ(transfer.ownNickname, "fleet-7");
  }
}

TEST(Configure, AServerPassphraseIsOptInAndNeverEmpty) {
  SilcDataTransfer plain;
  EXPECT_TRUE(Configure(plain, "<c><server>a.example</server></c>"));
  EXPECT_TRUE(plain.serverPassphrase.Empty());
  SilcDataTransfer gated;
  EXPECT_TRUE(Configure(gated, "<c><server-passphrase>open sesame</server-passphrase></c>"));
  EXPECT_EQ(silc::AsText(gated.serverPassphrase.View()), "open sesame");
  // An empty one is refused and leaves none, so that a server asking for one is told what is missing.
  for (const char* empty : {"<c><server-passphrase/></c>", "<c><server-passphrase><x/></server-passphrase></c>"}) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Configure(gated, empty)) << empty;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "MyBot: Bad server-passphrase setting: the passphrase is empty\n");
    EXPECT_TRUE(gated.serverPassphrase.Empty());
  }
}

TEST(Configure, ALaterConfigurationReplacesOnlyWhatItNames) {
  SilcDataTransfer transfer;
  Configure(transfer, "<c><server>a.example</server><channel>one</channel></c>");
  EXPECT_TRUE(Configure(transfer, "<c><channel>two</channel></c>"));
  EXPECT_EQ(transfer.server, "a.example");
  EXPECT_EQ(transfer.channelName, "two");
  EXPECT_TRUE(transfer.Configure(nullptr));
  EXPECT_EQ(transfer.channelName, "two");
}

TEST(Configure, AChannelNameLongerThanSilcAllowsIsRefusedAndHoldsTheBringUp) {
  SilcDataTransfer transfer;
  Configure(transfer, "<c><channel>one</channel></c>");
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(Configure(transfer, "<c><channel>" + std::string(257, 'x') + "</channel></c>"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "MyBot: Bad channel setting: a name of 257 bytes; give one of at most 256 bytes (the session does not "
            "start until then)\n");
  EXPECT_EQ(transfer.channelName, "one");

  fakehost::OfferKeyDirectory("/nonexistent");
  const int queries = fakehost::DirectoryQueries();
  EXPECT_EQ(transfer.RunStep(), -1.0f);
  EXPECT_EQ(fakehost::DirectoryQueries(), queries);  // the bring-up did not begin

  const std::string longest(256, 'y');
  Configure(transfer, "<c><channel>" + longest + "</channel></c>");
  EXPECT_EQ(transfer.channelName, longest);
  transfer.RunStep();
  EXPECT_EQ(fakehost::DirectoryQueries(), queries + 1);
  fakehost::OfferKeyDirectory(nullptr);
}

}  // namespace
}  // namespace Kestrova
