// SPDX-License-Identifier: Apache-2.0
#include "silc/ske/ConnAuth.h"

#include <gtest/gtest.h>

#include "Pump.h"
#include "TestSupport.h"
#include "silc/core/Hash.h"

namespace silc::ske {
namespace {

TEST(ConnAuthPayloads, MatchTheCapturedBytes) {
  EXPECT_EQ(EncodeAuthRequest({ConnectionType::Client, AuthMethod::None}), (Bytes{0x00, 0x01, 0x00, 0x00}));
  EXPECT_EQ(EncodeAuthPayload({ConnectionType::Client, {}}), (Bytes{0x00, 0x04, 0x00, 0x01}));
  auto request = DecodeAuthRequest(Bytes{0x00, 0x01, 0x00, 0x02});
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, AuthMethod::PublicKey);
  auto auth = DecodeAuthPayload(Bytes{0x00, 0x06, 0x00, 0x02, 'p', 'w'});
  ASSERT_TRUE(auth);
  EXPECT_EQ(auth->type, ConnectionType::Server);
  EXPECT_EQ(auth->data, (Bytes{'p', 'w'}));

  const Bytes badRequests[] = {{}, {0, 1, 0}, {0, 1, 0, 0, 0}, {0, 0, 0, 0}, {0, 4, 0, 0}, {0, 1, 0, 3}};
  for (const Bytes& b : badRequests) EXPECT_FALSE(DecodeAuthRequest(b)) << b.size();
  const Bytes badAuth[] = {{}, {0, 4, 0}, {0, 5, 0, 1}, {0, 4, 0, 1, 9}, {0, 4, 0, 0}, {0, 4, 0, 4}};
  for (const Bytes& b : badAuth) EXPECT_FALSE(DecodeAuthPayload(b)) << b.size();
}

struct AuthCase {
  const char* label;
  AuthServerConfig server;
  AuthClientConfig client;
  bool serverAnswers;
  bool accepted;
  bool serverRefuses = false;  // the server received a proof and answered FAILURE
};

TEST(ConnAuthFlow, EachMethodAcceptsTheRightProofOnly) {
  Session session;
  session.keys.hash = "sha256";
  session.exchangeHash = Bytes(32, 0x33);
  session.initiatorStart = Bytes(40, 0x44);
  auto withPass = [](const char* p) {
    AuthClientConfig c;
    c.passphrase = p;
    return c;
  };
  auto withKey = [](const keys::KeyPair& k) {
    AuthClientConfig c;
    c.keyPair = &k;
    return c;
  };
  auto wanting = [](AuthMethod method, const char* passphrase, const keys::KeyPair* key) {
    AuthServerConfig c;
    c.method = method;
    c.passphrase = AsBytes(passphrase);
    if (key != nullptr) c.clientKey = key->Public();
    return c;
  };
  const AuthCase cases[] = {
      {"none", {}, {}, true, true},
      {"no answer to the method request", {}, {}, false, true},
      {"passphrase", wanting(AuthMethod::Passphrase, "open sesame", nullptr), withPass("open sesame"), true, true},
      {"wrong passphrase", wanting(AuthMethod::Passphrase, "open sesame", nullptr), withPass("open sesam"), true,
       false, true},
      {"public key", wanting(AuthMethod::PublicKey, "", &test::ClientKey()), withKey(test::ClientKey()), true, true},
      {"other public key",
       wanting(AuthMethod::PublicKey, "", &test::ServerKey()),
       withKey(test::ClientKey()),
       true,
       false,
       true},
      {"public key wanted, none held", wanting(AuthMethod::PublicKey, "", &test::ClientKey()), {}, true, false},
      {"passphrase wanted, no answer to the method request",
       wanting(AuthMethod::Passphrase, "open sesame", nullptr),
       withPass("open sesame"),
       false,
       false,
       true},
  };
  for (const AuthCase& c : cases) {
    SCOPED_TRACE(c.label);
    AuthClient client(session, c.client);
    AuthServer server(session, c.server);
    test::Pump pump;
    pump.a = {"C", &client};
    pump.b = {"S", &server};
    pump.tamper = [&](const test::Side& from, Packet& p) {
      return c.serverAnswers || from.name != "C" || p.type != PacketType::ConnectionAuthRequest;
    };
    pump.Run(client.Start());
    if (!c.serverAnswers) {
      ASSERT_TRUE(client.AwaitingMethod());
      pump.Run(client.NoMethodReply());
    }
    EXPECT_EQ(pump.a.last.Done(), c.accepted) << pump.a.last.error.reason;
    EXPECT_EQ(client.Finished(), c.accepted);
    EXPECT_EQ(pump.b.last.Done(), c.accepted);
    if (!c.serverRefuses) continue;
    // A refusal is a FAILURE with status 1 from the server.
    ASSERT_FALSE(pump.b.sent.empty());
    EXPECT_EQ(pump.b.sent.back().type, PacketType::Failure);
    EXPECT_EQ(pump.b.sent.back().payload, (Bytes{0, 0, 0, 1}));
  }
}

// A server that holds both a passphrase and the client's key admits either proof, whichever method it named.
TEST(ConnAuthFlow, EitherProofAdmitsWhenBothAreConfigured) {
  Session session;
  session.keys.hash = "sha256";
  session.exchangeHash = Bytes(32, 5);
  session.initiatorStart = Bytes(24, 6);
  auto signature = test::ClientKey().Sign(PublicKeyAuthHash(session));
  ASSERT_TRUE(signature);
  auto otherSignature = test::ServerKey().Sign(PublicKeyAuthHash(session));
  ASSERT_TRUE(otherSignature);
  const struct {
    const char* label;
    Bytes proof;
    bool accepted;
  } cases[] = {
      {"the passphrase", Bytes{'o', 'p', 'e', 'n'}, true},
      {"the client key's signature", *signature, true},
      {"a wrong passphrase", Bytes{'o', 'p', 'e', 'N'}, false},
      {"another key's signature", *otherSignature, false},
      {"nothing", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    AuthServer server(session, {AuthMethod::PublicKey, AsBytes("open"), test::ClientKey().Public()});
    Step answer = server.Receive(16, EncodeAuthRequest({ConnectionType::Client, AuthMethod::None}));
    ASSERT_EQ(answer.effects.size(), 1u);
    EXPECT_EQ(answer.effects[0].packet.payload, (Bytes{0, 1, 0, 2}));
    Step result = server.Receive(17, EncodeAuthPayload({ConnectionType::Client, c.proof}));
    EXPECT_EQ(result.Done(), c.accepted) << result.error.reason;
    EXPECT_EQ(server.Refused(), !c.accepted);
    ASSERT_FALSE(result.effects.empty());
    EXPECT_EQ(result.effects.back().packet.type, c.accepted ? PacketType::Success : PacketType::Failure);
  }
}

TEST(ConnAuthFlow, PassphraseGoesWithLongPaddingAndKeySignsTheExchange) {
  Session session;
  session.keys.hash = "sha1";
  session.exchangeHash = Bytes(20, 1);
  session.initiatorStart = Bytes(30, 2);
  AuthClientConfig config;
  config.passphrase = "pw";
  AuthClient client(session, config);
  client.Start();
  Step step = client.Receive(16, EncodeAuthRequest({ConnectionType::Client, AuthMethod::Passphrase}));
  ASSERT_EQ(step.effects.size(), 1u);
  EXPECT_TRUE(step.effects[0].packet.longPad);
  EXPECT_EQ(step.effects[0].packet.payload, (Bytes{0, 6, 0, 1, 'p', 'w'}));

  config.keyPair = &test::ClientKey();
  AuthClient keyed(session, config);
  keyed.Start();
  step = keyed.Receive(16, EncodeAuthRequest({ConnectionType::Client, AuthMethod::PublicKey}));
  ASSERT_EQ(step.effects.size(), 1u);
  ByteView signature = ByteView(step.effects[0].packet.payload).subspan(4);
  Bytes signed_ = Hash::ByName("sha1")->Digest(test::Cat({session.exchangeHash, session.initiatorStart}));
  EXPECT_TRUE(test::ClientKey().Public().Verify(signed_, signature));
}

}  // namespace
}  // namespace silc::ske
