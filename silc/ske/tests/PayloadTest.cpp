// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "silc/ske/Algorithms.h"
#include "silc/ske/KePayload.h"
#include "silc/ske/StartPayload.h"
#include "silc/ske/Status.h"
#include "silc/ske/Version.h"

namespace silc::ske {
namespace {

using test::Cat;

Bytes L16(std::string_view s) {
  Bytes out = {static_cast<std::uint8_t>(s.size() >> 8), static_cast<std::uint8_t>(s.size())};
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

const Bytes kCookie = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The responder's reply as captured from a real server: one name per list, empty compression list.
Bytes HandStartReply() {
  Bytes lists = Cat({L16("SILC-1.2-1.1.18 silc-server"), L16("diffie-hellman-group2"), L16("rsa"), L16("aes-256-ctr"),
                     L16("sha256"), L16("hmac-sha256-96"), L16("")});
  std::size_t total = 20 + lists.size();
  return Cat(
      {Bytes{0x00, 0x04, static_cast<std::uint8_t>(total >> 8), static_cast<std::uint8_t>(total)}, kCookie, lists});
}

TEST(StartPayload, MatchesTheDocumentedLayoutBothWays) {
  Bytes wire = HandStartReply();
  ASSERT_EQ(wire.size(), 0x74u);  // the length seen on the wire for this reply
  StartPayload p;
  ASSERT_FALSE(DecodeStartPayload(wire, p));
  EXPECT_EQ(p.flags, flags::kMutual);
  EXPECT_EQ(p.cookie, kCookie);
  EXPECT_EQ(p.version, "SILC-1.2-1.1.18 silc-server");
  EXPECT_EQ(p.groups, "diffie-hellman-group2");
  EXPECT_EQ(p.hmacs, "hmac-sha256-96");
  EXPECT_EQ(p.compression, "");
  EXPECT_EQ(EncodeStartPayload(p), wire);
}

TEST(StartPayload, RefusesEveryLengthInconsistency) {
  Bytes good = HandStartReply();
  struct Case {
    const char* label;
    Bytes data;
    SkeStatus status;
  };
  Bytes reserved = good, longer = good, shorter(good.begin(), good.end() - 1), lengthField = good;
  reserved[0] = 1;
  longer.push_back(0);
  lengthField[3] += 1;
  lengthField.push_back(0);  // length field and size agree, but a byte trails the last list
  Bytes noCompression(good.begin(), good.end() - 2);
  noCompression[3] -= 2;
  Bytes emptyCipher = Cat({Bytes(good.begin(), good.begin() + 4), kCookie, L16("SILC-1.2-1.0 x"), L16("g"), L16("rsa"),
                           L16(""), L16("sha1"), L16("h"), L16("")});
  emptyCipher[3] = static_cast<std::uint8_t>(emptyCipher.size());
  const Case cases[] = {
      {"empty", {}, SkeStatus::BadPayload},
      {"header only", Bytes(good.begin(), good.begin() + 10), SkeStatus::BadPayload},
      {"reserved", reserved, SkeStatus::BadReservedField},
      {"trailing byte", longer, SkeStatus::BadPayloadLength},
      {"truncated", shorter, SkeStatus::BadPayloadLength},
      {"byte after the lists", lengthField, SkeStatus::BadPayload},
      {"compression length missing", noCompression, SkeStatus::BadPayload},
      {"empty cipher list", emptyCipher, SkeStatus::BadPayload},
  };
  for (const Case& c : cases) {
    StartPayload p;
    auto error = DecodeStartPayload(c.data, p);
    ASSERT_TRUE(error) << c.label;
    EXPECT_EQ(error->status, c.status) << c.label;
  }
}

Bytes HandKe(ByteView key, ByteView value, ByteView sig) {
  Bytes out = {static_cast<std::uint8_t>(key.size() >> 8), static_cast<std::uint8_t>(key.size()), 0, 1};
  out.insert(out.end(), key.begin(), key.end());
  ByteWriter(out).Len16(value).Len16(sig);
  return out;
}

TEST(KePayload, MatchesTheDocumentedLayoutAndAppliesTheMinimums) {
  Bytes key(40, 0xaa), value(16, 0x55), sig(3, 0x11);
  KePayload p;
  ASSERT_FALSE(DecodeKePayload(HandKe(key, value, sig), true, p));
  EXPECT_EQ(p.publicKeyType, wire::kSilcPublicKey);
  EXPECT_EQ(p.publicKey, key);
  EXPECT_EQ(p.publicData, value);
  EXPECT_EQ(p.signature, sig);
  EXPECT_EQ(EncodeKePayload(p), HandKe(key, value, sig));

  // Without mutual authentication an initiator may leave key and signature out.
  EXPECT_FALSE(DecodeKePayload(HandKe({}, value, {}), false, p));

  Bytes trailing = HandKe(key, value, sig);
  trailing.push_back(0);
  Bytes truncated = HandKe(key, value, sig);
  truncated.pop_back();
  Bytes keyTooLong = HandKe(key, value, sig);
  keyTooLong[1] = 0xff;
  const Bytes bad[] = {{},
                       trailing,
                       truncated,
                       keyTooLong,
                       HandKe(key, Bytes(15, 1), sig),
                       HandKe(key, value, {}),
                       HandKe(key, value, Bytes(2, 1))};
  for (const Bytes& data : bad) {
    auto error = DecodeKePayload(data, true, p);
    ASSERT_TRUE(error) << data.size();
    EXPECT_EQ(error->status, SkeStatus::BadPayload);
  }
}

TEST(Version, AcceptsWhatPeersAccept) {
  struct Case {
    const char* text;
    int number;  // 0: refused
  };
  const Case cases[] = {
      {"SILC-1.2-1.1.12 other-client", 12},
      {"SILC-1.1-2.0.2", 11},
      {"SILC-1.3-x", 13},
      {"junk SILC-1.2-x", 12},
      {"SILC-2.10-a", 210},
      {"SILC-1.2", 0},
      {"SILC-1.2 server", 0},
      {"silc-1.2-x", 0},
      {"SILC-.2-x", 0},
      {"SILC-1.-x", 0},
      {"SILC-1x2-x", 0},
      {"SILC-123456.1-x", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    auto v = ParseVersion(c.text);
    EXPECT_EQ(v ? v->Number() : 0, c.number) << c.text;
  }
}

TEST(Algorithms, ResponderTakesTheFirstOfTheInitiatorsListThatItSupports) {
  StartPayload offer;
  offer.groups = "diffie-hellman-group3,diffie-hellman-group1,diffie-hellman-group2";
  offer.pkcs = "rsa,rsa";
  offer.ciphers = "aes-256-ctr,aes-192-ctr,aes-128-ctr,aes-256-cbc,none";
  offer.hashes = "md5,sha1,sha256";
  offer.hmacs = "hmac-sha256-96,hmac-sha1-96";
  Proposal ours;
  ours.ciphers = "aes-256-cbc,aes-256-ctr";
  Choice c;
  ASSERT_FALSE(ChooseAlgorithms(offer, ours, c));
  EXPECT_EQ(c.group, "diffie-hellman-group1");
  EXPECT_EQ(c.pkcs, "rsa");
  EXPECT_EQ(c.cipher, "aes-256-ctr");
  EXPECT_EQ(c.hash, "sha1");
  EXPECT_EQ(c.hmac, "hmac-sha256-96");

  offer.ciphers = "aes-256-ct,es-256-ctr,aes-256-ctr2";  // names match exactly or not at all
  auto error = ChooseAlgorithms(offer, ours, c);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->status, SkeStatus::UnsupportedCipher);
}

TEST(Algorithms, ResponderRefusesWhatTheStackDoesNotImplement) {
  struct Case {
    std::string StartPayload::*list;
    const char* offered;
    SkeStatus status;
  };
  const Case cases[] = {
      {&StartPayload::ciphers, "twofish-256-cbc,twofish-128-cbc,none", SkeStatus::UnsupportedCipher},
      {&StartPayload::hmacs, "hmac-md5-96,hmac-md5", SkeStatus::UnsupportedHmac},
      {&StartPayload::hashes, "md5", SkeStatus::UnsupportedHash},
      {&StartPayload::groups, "diffie-hellman-group3", SkeStatus::UnsupportedGroup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    StartPayload offer;
    const Proposal defaults;
    offer.groups = defaults.groups;
    offer.pkcs = defaults.pkcs;
    offer.ciphers = defaults.ciphers;
    offer.hashes = defaults.hashes;
    offer.hmacs = defaults.hmacs;
    offer.*c.list = c.offered;
    Choice choice;
    auto error = ChooseAlgorithms(offer, Supported(), choice);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status, c.status);
  }
}

TEST(Status, OnlyDocumentedCodesGoOnTheWire) {
  for (std::uint32_t v = 0; v <= 11; ++v) EXPECT_EQ(WireStatus(static_cast<SkeStatus>(v)), v);
  for (std::uint32_t v = 12; v <= 18; ++v) EXPECT_EQ(WireStatus(static_cast<SkeStatus>(v)), 1u);
  EXPECT_EQ(StatusFromWire(999), SkeStatus::Error);
  EXPECT_EQ(SkeStatusText(SkeStatus::InvalidCookie), "Invalid cookie");
  EXPECT_EQ(SkeStatusText(SkeStatus::PublicKeyNotProvided), "Remote did not provide public key");
}

}  // namespace
}  // namespace silc::ske
