// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "Pump.h"
#include "TestSupport.h"
#include "silc/ske/Initiator.h"
#include "silc/ske/KeyDerivation.h"
#include "silc/ske/Rekey.h"
#include "silc/ske/Responder.h"

namespace silc::ske {
namespace {

// A connection after its key exchange: each side's session and the keys it has installed.
struct Connection {
  Session client, server;
  test::Side clientSide{"C"}, serverSide{"S"};

  explicit Connection(bool pfs) {
    InitiatorConfig ic;
    ic.keyPair = &test::ClientKey();
    ResponderConfig rc;
    rc.keyPair = &test::ServerKey();
    rc.pfs = pfs;
    Initiator initiator(ic);
    Responder responder(rc);
    test::Pump pump;
    pump.a = {"C", &initiator};
    pump.b = {"S", &responder};
    pump.Run(initiator.Start());
    EXPECT_TRUE(initiator.Finished() && responder.Finished());
    client = initiator.Result();
    server = responder.Result();
    clientSide = pump.a;
    serverSide = pump.b;
  }

  // One re-key started by the client or the server; the sessions take the new material.
  test::Pump Rekey(bool clientStarts) {
    Session& starter = clientStarts ? client : server;
    Session& other = clientStarts ? server : client;
    RekeyInitiator initiator(starter);
    RekeyResponder responder(other, clientStarts ? &test::ServerKey() : &test::ClientKey());
    test::Pump pump;
    pump.a = clientStarts ? clientSide : serverSide;
    pump.b = clientStarts ? serverSide : clientSide;
    pump.a.machine = &initiator;
    pump.b.machine = &responder;
    pump.Run(initiator.Start());
    EXPECT_TRUE(pump.a.last.Done()) << pump.a.last.error.reason;
    EXPECT_TRUE(pump.b.last.Done()) << pump.b.last.error.reason;
    starter.keys = initiator.NewKeys();
    other.keys = responder.NewKeys();
    (clientStarts ? clientSide : serverSide) = pump.a;
    (clientStarts ? serverSide : clientSide) = pump.b;
    return pump;
  }
};

TEST(Rekey, ConnectionSurvivesRekeysStartedByEitherSide) {
  for (bool pfs : {false, true}) {
    SCOPED_TRACE(pfs ? "with PFS" : "without PFS");
    Connection c(pfs);
    for (bool clientStarts : {true, false, true}) {
      Bytes oldKey = c.clientSide.sendKeys->key;
      test::Pump pump = c.Rekey(clientStarts);
      // Every packet, the re-key's own included, arrived under the keys the receiver had for it at that moment.
      EXPECT_EQ(pump.keyMismatches, 0);
      ASSERT_TRUE(c.clientSide.sendKeys && c.serverSide.receiveKeys);
      EXPECT_NE(c.clientSide.sendKeys->key, oldKey);
      EXPECT_TRUE(test::Pump::SameKeys(c.clientSide.sendKeys, c.serverSide.receiveKeys));
      EXPECT_TRUE(test::Pump::SameKeys(c.serverSide.sendKeys, c.clientSide.receiveKeys));
      EXPECT_NE(c.clientSide.sendKeys->key, c.clientSide.receiveKeys->key);
      EXPECT_EQ(c.client.keys.sendKey, c.server.keys.sendKey);
    }
  }
}

TEST(Rekey, PacketsOfEachVariant) {
  struct Case {
    bool pfs;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {false,
       {"C sends 22", "C sends 23", "C installs send keys", "S sends 23", "S installs send keys",
        "S installs receive keys", "C installs receive keys"}},
      {true,
       {"C sends 22", "C sends 14", "S sends 15", "S sends 23", "S installs send keys", "C sends 23",
        "C installs send keys", "C installs receive keys", "S installs receive keys"}},
  };
  for (const Case& c : cases) {
    Connection conn(c.pfs);
    EXPECT_EQ(conn.Rekey(true).log, c.log) << c.pfs;
  }
}

TEST(Rekey, WithoutPfsNewValuesComeFromTheSendSlotWhoeverStarts) {
  Connection c(false);
  KeyMaterial old = c.client.keys;
  c.Rekey(false);  // the server starts: it still derives from the "send" slot, the client's sending key
  Hash hash = *Hash::ByName(old.hash);
  EXPECT_EQ(c.server.keys.sendKey, hash.Digest(test::Cat({Bytes{2}, old.sendKey})));
  // The side that started now sends with the new "send" values.
  EXPECT_EQ(c.serverSide.sendKeys->key, c.server.keys.sendKey);
  // Each direction's CTR nonce comes from its own new IV.
  Bytes serverNonce = hash.Digest(ByteView(c.server.keys.sendIv).first(8));
  Bytes clientNonce = hash.Digest(ByteView(c.server.keys.receiveIv).first(8));
  serverNonce.resize(4);
  clientNonce.resize(4);
  EXPECT_EQ(c.serverSide.sendKeys->ctrNonce, serverNonce);
  EXPECT_EQ(c.clientSide.sendKeys->ctrNonce, clientNonce);
}

TEST(Rekey, FailuresEndTheRekey) {
  Connection c(true);
  RekeyInitiator initiator(c.client);
  Step start = initiator.Start();
  ASSERT_EQ(start.effects.size(), 2u);
  KePayload ke1;
  ASSERT_FALSE(DecodeKePayload(start.effects[1].packet.payload, false, ke1));
  RekeyResponder responder(c.server, &test::ServerKey());
  responder.Receive(22, {});
  Step reply = responder.Receive(14, start.effects[1].packet.payload);
  ASSERT_GE(reply.effects.size(), 1u);
  Bytes ke2 = reply.effects[0].packet.payload;
  ke2[ke2.size() - 5] ^= 1;  // inside the signature
  Step bad = initiator.Receive(15, ke2);
  ASSERT_TRUE(bad.Failed());
  EXPECT_EQ(bad.error.status, SkeStatus::IncorrectSignature);

  RekeyResponder stray(c.server, nullptr);
  EXPECT_TRUE(stray.Receive(23, {}).Failed());  // REKEY_DONE before REKEY
  Session empty;
  EXPECT_TRUE(RekeyInitiator(empty).Start().Failed());
}

}  // namespace
}  // namespace silc::ske
