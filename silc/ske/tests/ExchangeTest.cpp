// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "Pump.h"
#include "TestSupport.h"
#include "silc/ske/Initiator.h"
#include "silc/ske/KeyDerivation.h"
#include "silc/ske/Responder.h"

namespace silc::ske {
namespace {

using test::Pump;

struct Exchange {
  Initiator initiator;
  Responder responder;
  Pump pump;

  explicit Exchange(InitiatorConfig ic = Client(), ResponderConfig rc = Server())
      : initiator(std::move(ic)), responder(std::move(rc)) {
    pump.a = {"I", &initiator};
    pump.b = {"R", &responder};
  }
  void Run() { pump.Run(initiator.Start()); }

  static InitiatorConfig Client() {
    InitiatorConfig c;
    c.keyPair = &test::ClientKey();
    return c;
  }
  static ResponderConfig Server() {
    ResponderConfig c;
    c.keyPair = &test::ServerKey();
    return c;
  }
};

struct Outcome {
  const char* label;
  Proposal proposal;
  const char* group;
  const char* cipher;
  const char* hash;
  const char* hmac;
};

Proposal With(std::string Proposal::*list, std::string value) {
  Proposal p;
  p.*list = std::move(value);
  return p;
}

TEST(Exchange, EachNegotiationOutcomeGivesBothSidesTheSameKeys) {
  const Outcome outcomes[] = {
      {"defaults", {}, "diffie-hellman-group2", "aes-256-ctr", "sha256", "hmac-sha256-96"},
      {"cbc", With(&Proposal::ciphers, "aes-256-cbc"), "diffie-hellman-group2", "aes-256-cbc", "sha256",
       "hmac-sha256-96"},
      {"initiator order wins", With(&Proposal::ciphers, "aes-256-cbc,aes-256-ctr"), "diffie-hellman-group2",
       "aes-256-cbc", "sha256", "hmac-sha256-96"},
      {"sha1", With(&Proposal::hashes, "sha1"), "diffie-hellman-group2", "aes-256-ctr", "sha1", "hmac-sha256-96"},
      {"hmac-sha1", With(&Proposal::hmacs, "hmac-sha1-96"), "diffie-hellman-group2", "aes-256-ctr", "sha256",
       "hmac-sha1-96"},
      {"group1", With(&Proposal::groups, "diffie-hellman-group1"), "diffie-hellman-group1", "aes-256-ctr", "sha256",
       "hmac-sha256-96"},
  };
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(o.label);
    InitiatorConfig ic = Exchange::Client();
    ic.proposal = o.proposal;
    Exchange x(ic);
    x.Run();
    ASSERT_TRUE(x.pump.a.last.Done()) << x.pump.a.last.error.reason;
    ASSERT_TRUE(x.pump.b.last.Done()) << x.pump.b.last.error.reason;
    const Session& is = x.initiator.Result();
    const Session& rs = x.responder.Result();
    EXPECT_EQ(is.group, o.group);
    EXPECT_EQ(is.keys.cipher, o.cipher);
    EXPECT_EQ(is.keys.hash, o.hash);
    EXPECT_EQ(is.keys.hmac, o.hmac);
    EXPECT_EQ(is.exchangeHash, rs.exchangeHash);
    EXPECT_EQ(is.exchangeHash.size(), Hash::ByName(o.hash)->Size());

    // Each direction's keys match across the two sides, and the two directions differ.
    const test::Side &i = x.pump.a, &r = x.pump.b;
    ASSERT_TRUE(i.sendKeys && i.receiveKeys && r.sendKeys && r.receiveKeys);
    EXPECT_EQ(i.sendKeys->key, r.receiveKeys->key);
    EXPECT_EQ(i.sendKeys->iv, r.receiveKeys->iv);
    EXPECT_EQ(i.sendKeys->hmacKey, r.receiveKeys->hmacKey);
    EXPECT_EQ(r.sendKeys->key, i.receiveKeys->key);
    EXPECT_NE(i.sendKeys->key, i.receiveKeys->key);
    EXPECT_EQ(i.sendKeys->key.size(), 32u);
    EXPECT_EQ(i.sendKeys->iv.size(), 16u);
    EXPECT_EQ(i.sendKeys->hmacKey.size(), Hash::ByName(o.hash)->Size());  // full hash length, whatever the HMAC
    EXPECT_EQ(i.sendKeys->ctrNonce, Bytes(is.exchangeHash.begin(), is.exchangeHash.begin() + 4));
    EXPECT_EQ(r.sendKeys->ctrNonce, i.sendKeys->ctrNonce);

    // Both learned the other's public key.
    EXPECT_EQ(*is.peerKey, test::ServerKey().Public());
    EXPECT_EQ(*rs.peerKey, test::ClientKey().Public());
    EXPECT_EQ(is.initiatorStart, rs.initiatorStart);
  }
}

TEST(Exchange, SuccessPacketsAndKeyInstallationComeInTheRequiredOrder) {
  Exchange x;
  x.Run();
  const std::vector<std::string> expected = {
      "I sends 13",
      "R sends 13",
      "I sends 14",
      "R sends 15",
      "I sends 2",
      // The responder derives and installs only after the initiator's SUCCESS, and sends its own unencrypted.
      "R sends 2",
      "R installs send keys",
      "R installs receive keys",
      "I installs send keys",
      "I installs receive keys",
  };
  EXPECT_EQ(x.pump.log, expected);
  EXPECT_EQ(x.pump.keyMismatches, 0);  // SUCCESS in both directions went out before the keys were installed
}

TEST(Exchange, ResponderForcesMutualAuthenticationAndClearsIvIncluded) {
  Exchange x;
  x.pump.tamper = [](const test::Side& from, Packet& p) {
    if (from.name == "I" && p.type == PacketType::KeyExchange) {
      StartPayload s;
      DecodeStartPayload(p.payload, s);
      s.flags = flags::kIvIncluded;
      p.payload = EncodeStartPayload(s);
    }
    return true;
  };
  x.Run();
  // The initiator's start payload was changed in flight, so the exchange cannot succeed; the reply still shows
  // the responder's flag handling.
  StartPayload reply;
  ASSERT_FALSE(DecodeStartPayload(x.pump.b.sent.at(0).payload, reply));
  EXPECT_EQ(reply.flags, flags::kMutual);
  EXPECT_EQ(reply.compression, "");
}

TEST(Exchange, PfsDemandedByTheResponderIsRecorded) {
  ResponderConfig rc = Exchange::Server();
  rc.pfs = true;
  Exchange x(Exchange::Client(), rc);
  x.Run();
  ASSERT_TRUE(x.pump.a.last.Done());
  EXPECT_EQ(x.initiator.Result().flags, flags::kMutual | flags::kPfs);
}

TEST(Exchange, KeyVerdictMayArriveLater) {
  InitiatorConfig ic = Exchange::Client();
  KeyVerdict pending;
  ic.verifyPeerKey = [&](const keys::PublicKey& key, KeyVerdict done) {
    EXPECT_EQ(key, test::ServerKey().Public());
    pending = std::move(done);
  };
  Exchange x(ic);
  x.Run();
  ASSERT_TRUE(pending);
  EXPECT_EQ(x.pump.a.last.next, Step::Next::Wait);
  EXPECT_EQ(x.pump.log.back(), "R sends 15");
  pending(true);
  x.pump.Run(x.initiator.Resume());
  EXPECT_TRUE(x.pump.a.last.Done());
  EXPECT_TRUE(x.pump.b.last.Done());
}

// One failure per row: how the exchange is spoiled, which side notices, and the status it reports.
struct FailureCase {
  const char* label;
  std::function<void(InitiatorConfig&, ResponderConfig&)> configure;
  std::function<bool(const test::Side&, Packet&)> tamper;
  bool initiatorNotices;
  SkeStatus status;
};

template <class F>
std::function<bool(const test::Side&, Packet&)> OnPacket(const char* side, PacketType type, F change) {
  return [=](const test::Side& from, Packet& p) {
    if (from.name == side && p.type == type) return change(p);
    return true;
  };
}

auto EditStart(std::function<void(StartPayload&)> edit) {
  return [=](Packet& p) {
    StartPayload s;
    DecodeStartPayload(p.payload, s);
    edit(s);
    p.payload = EncodeStartPayload(s);
    return true;
  };
}

auto EditKe(std::function<void(KePayload&)> edit) {
  return [=](Packet& p) {
    KePayload k;
    DecodeKePayload(p.payload, false, k);
    edit(k);
    p.payload = EncodeKePayload(k);
    return true;
  };
}

auto EditBytes(std::function<void(Bytes&)> edit) {
  return [=](Packet& p) {
    edit(p.payload);
    return true;
  };
}

void NoConfig(InitiatorConfig&, ResponderConfig&) {}

TEST(Exchange, EachFailureIsReportedToBothSides) {
  const FailureCase cases[] = {
      {"no common cipher",
       [](auto& i, auto& r) {
         i.proposal.ciphers = "aes-256-cbc";
         r.supported.ciphers = "aes-256-ctr";
       },
       [](auto&, auto&) { return true; }, false, SkeStatus::UnsupportedCipher},
      {"no common group", NoConfig,
       OnPacket("I", PacketType::KeyExchange, EditStart([](auto& s) { s.groups = "diffie-hellman-group3"; })), false,
       SkeStatus::UnsupportedGroup},
      {"no common hash", NoConfig, OnPacket("I", PacketType::KeyExchange, EditStart([](auto& s) { s.hashes = "md5"; })),
       false, SkeStatus::UnsupportedHash},
      {"no common hmac", NoConfig,
       OnPacket("I", PacketType::KeyExchange, EditStart([](auto& s) { s.hmacs = "hmac-md5-96"; })), false,
       SkeStatus::UnsupportedHmac},
      {"no common pkcs", NoConfig, OnPacket("I", PacketType::KeyExchange, EditStart([](auto& s) { s.pkcs = "dss"; })),
       false, SkeStatus::UnsupportedPkcs},
      {"reply names two ciphers", NoConfig,
       OnPacket("R", PacketType::KeyExchange, EditStart([](auto& s) { s.ciphers = "aes-256-ctr,aes-256-cbc"; })), true,
       SkeStatus::UnsupportedCipher},
      {"reply names what we did not propose", NoConfig,
       OnPacket("R", PacketType::KeyExchange, EditStart([](auto& s) { s.hashes = "md5"; })), true,
       SkeStatus::UnsupportedHash},
      {"changed cookie", NoConfig, OnPacket("R", PacketType::KeyExchange, EditStart([](auto& s) { s.cookie[5] ^= 1; })),
       true, SkeStatus::InvalidCookie},
      {"bad initiator version", [](auto& i, auto&) { i.version = "1.2-client"; }, [](auto&, auto&) { return true; },
       false, SkeStatus::BadVersion},
      {"bad responder version", [](auto&, auto& r) { r.version = "SILC-1.2 server"; },
       [](auto&, auto&) { return true; }, true, SkeStatus::BadVersion},
      {"reserved byte set", NoConfig, OnPacket("I", PacketType::KeyExchange, EditBytes([](Bytes& b) { b[0] = 1; })),
       false, SkeStatus::BadReservedField},
      {"truncated start payload", NoConfig,
       OnPacket("I", PacketType::KeyExchange, EditBytes([](Bytes& b) { b.resize(b.size() - 3); })), false,
       SkeStatus::BadPayloadLength},
      {"oversized start payload", NoConfig,
       OnPacket("R", PacketType::KeyExchange, EditBytes([](Bytes& b) { b.push_back(0); })), true,
       SkeStatus::BadPayloadLength},
      {"KE1 without public key", NoConfig,
       OnPacket("I", PacketType::KeyExchange1, EditKe([](auto& k) { k.publicKey.clear(); })), false,
       SkeStatus::PublicKeyNotProvided},
      {"KE2 without public key", NoConfig,
       OnPacket("R", PacketType::KeyExchange2, EditKe([](auto& k) { k.publicKey.clear(); })), true,
       SkeStatus::PublicKeyNotProvided},
      {"KE1 with another key type", NoConfig,
       OnPacket("I", PacketType::KeyExchange1, EditKe([](auto& k) { k.publicKeyType = 2; })), false,
       SkeStatus::UnsupportedPublicKey},
      {"KE1 without signature", NoConfig,
       OnPacket("I", PacketType::KeyExchange1, EditKe([](auto& k) { k.signature.clear(); })), false,
       SkeStatus::BadPayload},
      {"KE1 bad signature", NoConfig,
       OnPacket("I", PacketType::KeyExchange1, EditKe([](auto& k) { k.signature[9] ^= 1; })), false,
       SkeStatus::IncorrectSignature},
      {"KE2 bad signature", NoConfig,
       OnPacket("R", PacketType::KeyExchange2, EditKe([](auto& k) { k.signature[9] ^= 1; })), true,
       SkeStatus::IncorrectSignature},
      {"KE2 signed by another key", NoConfig, OnPacket("R", PacketType::KeyExchange2, EditKe([](auto& k) {
                                                         k.publicKey = test::ClientKey().Public().Blob();
                                                       })),
       true, SkeStatus::IncorrectSignature},
      {"KE2 with trailing byte", NoConfig,
       OnPacket("R", PacketType::KeyExchange2, EditBytes([](Bytes& b) { b.push_back(0); })), true,
       SkeStatus::BadPayload},
      {"server key refused", [](auto& i, auto&) { i.verifyPeerKey = [](auto&, KeyVerdict done) { done(false); }; },
       [](auto&, auto&) { return true; }, true, SkeStatus::UnsupportedPublicKey},
      {"unexpected packet", NoConfig,
       OnPacket("R", PacketType::KeyExchange2,
                [](Packet& p) {
                  p.type = PacketType::KeyExchange1;
                  return true;
                }),
       true, SkeStatus::Error},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    InitiatorConfig ic = Exchange::Client();
    ResponderConfig rc = Exchange::Server();
    c.configure(ic, rc);
    Exchange x(ic, rc);
    x.pump.tamper = c.tamper;
    x.Run();
    const test::Side& noticer = c.initiatorNotices ? x.pump.a : x.pump.b;
    const test::Side& other = c.initiatorNotices ? x.pump.b : x.pump.a;
    ASSERT_TRUE(noticer.last.Failed());
    EXPECT_EQ(noticer.last.error.status, c.status) << noticer.last.error.reason;
    EXPECT_FALSE(noticer.last.error.reason.empty());
    // The noticing side told its peer with a FAILURE carrying the wire form of the status.
    ASSERT_FALSE(noticer.sent.empty());
    EXPECT_EQ(noticer.sent.back().type, PacketType::Failure);
    EXPECT_EQ(noticer.sent.back().payload, FailurePayload(c.status));
    ASSERT_TRUE(other.last.Failed());
    EXPECT_EQ(other.last.error.status, StatusFromWire(WireStatus(c.status)));
    EXPECT_FALSE(other.sendKeys || other.receiveKeys || noticer.sendKeys || noticer.receiveKeys);
  }
}

TEST(Exchange, PacketsAfterTheEndAreRefused) {
  Exchange x;
  x.Run();
  ASSERT_TRUE(x.initiator.Finished());
  Step late = x.initiator.Receive(static_cast<std::uint8_t>(PacketType::Success), SuccessPayload());
  EXPECT_TRUE(late.Failed());
  EXPECT_TRUE(late.effects.empty());
  EXPECT_TRUE(x.initiator.Finished());
}

TEST(Exchange, MissingKeyPairFailsWithoutCrashing) {
  InitiatorConfig ic;
  Initiator initiator(ic);
  EXPECT_TRUE(initiator.Start().Failed());
  Responder responder(ResponderConfig{});
  Step step = responder.Receive(13, Bytes{0});
  EXPECT_TRUE(step.Failed());
}

}  // namespace
}  // namespace silc::ske
