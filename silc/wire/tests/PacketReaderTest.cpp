// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "silc/core/Hmac.h"
#include "silc/core/tests/TestHex.h"
#include "silc/wire/PacketReader.h"
#include "silc/wire/PacketSender.h"

namespace silc::wire {
namespace {

using test::Hex;

const Id kServer = *Id::Make(IdType::Server, Hex("7f000001 c202 00ff"));
const Id kClient = *Id::Make(IdType::Client, Hex("7f000001 df 8da843ff65205a61374b09"));
const Id kChannel = *Id::Make(IdType::Channel, Hex("7f000001 c202 1234"));

DirectionKeys Keys(std::string cipher, std::string hmac, std::uint8_t seed) {
  return {cipher,
          Bytes(*Cipher::KeyLength(cipher), seed),
          Bytes(16, static_cast<std::uint8_t>(seed + 1)),
          Bytes(4, static_cast<std::uint8_t>(seed + 2)),
          hmac,
          Bytes(20, static_cast<std::uint8_t>(seed + 3))};
}

// Reads every packet out of the bytes, fed in pieces of the given size.
std::vector<Packet> ReadAll(PacketReader& reader, ByteView wire, std::size_t piece) {
  std::vector<Packet> packets;
  for (std::size_t at = 0; at < wire.size(); at += piece) {
    EXPECT_TRUE(reader.Feed(wire.subspan(at, std::min(piece, wire.size() - at))));
    for (;;) {
      Result<std::optional<Packet>> next = reader.Next();
      EXPECT_TRUE(next) << next.ErrorText();
      if (!next || !*next) break;
      packets.push_back(std::move(**next));
    }
  }
  EXPECT_EQ(reader.Buffered(), 0u);
  return packets;
}

void ExpectSame(const OutgoingPacket& sent, const Packet& got) {
  EXPECT_EQ(got.type, sent.type);
  EXPECT_EQ(got.flags, sent.flags & ~PacketFlag::LongPad);
  EXPECT_EQ(got.src, sent.src);
  EXPECT_EQ(got.dst, sent.dst);
  EXPECT_EQ(got.data, Bytes(sent.data.begin(), sent.data.end()));
}

struct Setting {
  const char* cipher;  // nullptr: no keys
  const char* hmac;
};

class PacketRoundTrip : public testing::TestWithParam<Setting> {};

TEST_P(PacketRoundTrip, EveryKindAndSizeSurvivesAnySplitOfTheStream) {
  const Setting setting = GetParam();
  const Bytes big(MaxPacketData(kClient, kChannel), 0x3C);
  const std::size_t sizes[] = {0, 1, 5, 6, 16, 100, 1000};
  std::vector<Bytes> data;
  std::vector<OutgoingPacket> sent;
  for (std::size_t size : sizes) {
    data.emplace_back(size);
    for (std::size_t i = 0; i < size; ++i) data.back()[i] = static_cast<std::uint8_t>(i * 7 + size);
  }
  for (const Bytes& d : data) {
    sent.push_back({PacketType::Command, 0, kClient, kServer, d});
    sent.push_back({PacketType::ChannelMessage, 0, kClient, kChannel, d});
    sent.push_back({PacketType::PrivateMessage, PacketFlag::PrivateMessageKey, kClient, kClient, d});
    sent.push_back({PacketType::ConnectionAuth, PacketFlag::LongPad, {}, kServer, d});
    sent.push_back({PacketType::KeyExchange, 0, {}, {}, d});
  }
  sent.push_back({PacketType::ChannelMessage, 0, kClient, kChannel, big});
  sent.push_back({static_cast<PacketType>(200), 0, kServer, {}, data[2]});

  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
    SCOPED_TRACE("piece " + std::to_string(piece));
    PacketSender sender;
    PacketReader reader;
    if (setting.cipher) {
      ASSERT_TRUE(sender.SetKeys(Keys(setting.cipher, setting.hmac, 1)));
      ASSERT_TRUE(reader.SetKeys(Keys(setting.cipher, setting.hmac, 1)));
    }
    Bytes wire;
    for (const OutgoingPacket& packet : sent) ASSERT_TRUE(sender.Encode(packet, wire));
    const std::vector<Packet> got = ReadAll(reader, wire, piece);
    ASSERT_EQ(got.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) ExpectSame(sent[i], got[i]);
    EXPECT_EQ(reader.Sequence(), sender.Sequence());
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, PacketRoundTrip,
                         testing::Values(Setting{nullptr, nullptr}, Setting{"aes-256-ctr", "hmac-sha256-96"},
                                         Setting{"aes-256-cbc", "hmac-sha1-96"}, Setting{"aes-128-ctr", "hmac-sha1"},
                                         Setting{"aes-192-cbc", "hmac-sha256"}));

TEST(PacketReader, KeysInstalledAndReplacedBetweenPacketsKeepTheSequence) {
  PacketSender sender;
  PacketReader reader;
  Bytes wire;
  const Bytes payload = Hex("00000000");
  ASSERT_TRUE(sender.Encode({PacketType::Success, 0, {}, {}, payload}, wire));
  std::vector<Packet> got = ReadAll(reader, wire, 1000);
  ASSERT_EQ(got.size(), 1u);

  // After the key exchange, then after a re-key: the sequence number carries on across both.
  for (std::uint8_t seed : {10, 20}) {
    ASSERT_TRUE(sender.SetKeys(Keys("aes-256-ctr", "hmac-sha256-96", seed)));
    ASSERT_TRUE(reader.SetKeys(Keys("aes-256-ctr", "hmac-sha256-96", seed)));
    wire.clear();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(sender.Encode({PacketType::Heartbeat, 0, kClient, kServer, {}}, wire));
    EXPECT_EQ(ReadAll(reader, wire, 5).size(), 3u);
  }
  EXPECT_EQ(sender.Sequence(), 6u);
  EXPECT_EQ(reader.Sequence(), 6u);

  // A sender on other keys is caught (by a garbled header or by the MAC).
  ASSERT_TRUE(sender.SetKeys(Keys("aes-256-ctr", "hmac-sha256-96", 30)));
  wire.clear();
  ASSERT_TRUE(sender.Encode({PacketType::Heartbeat, 0, kClient, kServer, {}}, wire));
  ASSERT_TRUE(reader.Feed(wire));
  Result<std::optional<Packet>> next = reader.Next();
  EXPECT_FALSE(next);
}

// Encrypts and MACs hand-made plaintext the way a peer would, bypassing the sender's checks.
Bytes Seal(const DirectionKeys& keys, Bytes plain, std::size_t encrypted) {
  Result<Cipher> cipher = Cipher::ForPackets(keys.cipher, keys.key, keys.iv, keys.ctrNonce, CipherDirection::Encrypt);
  cipher->BeginPacket();
  cipher->Apply(std::span(plain.data(), encrypted));
  const Bytes mac = Hmac::Create(keys.hmac, keys.hmacKey)->Compute({Hex("00000000"), plain});
  plain.insert(plain.end(), mac.begin(), mac.end());
  return plain;
}

TEST(PacketReader, RejectsMalformedPackets) {
  const DirectionKeys cbc = Keys("aes-256-cbc", "hmac-sha1-96", 5);
  const DirectionKeys ctr = Keys("aes-256-ctr", "hmac-sha1-96", 5);
  Bytes goodCbc;
  PacketSender sender;
  ASSERT_TRUE(sender.SetKeys(cbc));
  ASSERT_TRUE(sender.Encode({PacketType::Command, 0, kClient, kServer, Bytes(20, 1)}, goodCbc));
  Bytes badMac = goodCbc, badData = goodCbc;
  badMac.back() ^= 1;
  badData[40] ^= 1;

  struct Case {
    const char* what;
    const DirectionKeys* keys;
    Bytes wire;
    const char* why;
  } cases[] = {
      {"source ID longer than 28", nullptr, Hex("0030 00 0b 08 00 1d 00 02"), "longer than 28"},
      {"destination ID longer than 28", nullptr, Hex("0030 00 0b 08 00 00 1d 00 00000000000000"), "longer than 28"},
      {"length shorter than header and IDs", nullptr, Hex("0011 00 0b 08 00 08 00 01 0102030405060708 00"), "shorter than its header"},
      {"source ID type 4", nullptr, Hex("0012 00 0b 0e 00 01 00 04 aa 00 | 0000000000000000000000000000 00000000"), "bad source or destination ID"},
      {"destination ID type 9", nullptr, Hex("000a 00 0b 16 00 00 00 00 09 | 00000000000000000000000000000000000000000000"), "bad source or destination ID"},
      {"ID type none with bytes", nullptr, Hex("000b 00 0b 15 00 01 00 00 aa 00 | 000000000000000000000000000000000000000000"), "bad source or destination ID"},
      {"ID type client without bytes", nullptr, Hex("000a 00 0b 16 00 00 00 02 00 | 00000000000000000000000000000000000000000000"), "bad source or destination ID"},
      {"shorter than 16 bytes", nullptr, Hex("000a 00 0b 00 00 00 00 00 00 | 000000000000"), "shorter than 16"},
      {"bad MAC", &cbc, badMac, "bad MAC"},
      {"changed ciphertext", &cbc, badData, "bad MAC"},
      {"CBC padding not filling the block", &cbc,
       Seal(cbc, Hex("0012 00 0b 09 00 00 00 00 00 | 000000000000000000 | 0102030405060708"), 16), "padding"},
      {"CTR channel message with a header under 16 bytes", &ctr,
       Seal(ctr, Hex("0016 00 07 00 00 00 00 00 00 | 000102030405060708090a0b"), 22), "shorter than 16"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    PacketReader reader;
    if (c.keys) {
      ASSERT_TRUE(reader.SetKeys(*c.keys));
    }
    c.wire.resize(std::max<std::size_t>(c.wire.size(), 64));
    ASSERT_TRUE(reader.Feed(c.wire));
    Result<std::optional<Packet>> next = reader.Next();
    ASSERT_FALSE(next) << "accepted";
    EXPECT_NE(next.ErrorText().find(c.why), std::string::npos) << next.ErrorText();
    // The reader stays failed: the connection is to be closed.
    EXPECT_FALSE(reader.Next());
    EXPECT_FALSE(reader.Feed(Hex("00")));
  }
}

TEST(PacketReader, BoundsWhatItBuffers) {
  PacketReader reader;
  EXPECT_TRUE(reader.Feed(Bytes(PacketReader::kMaxBuffered, 0)));
  EXPECT_FALSE(reader.Feed(Hex("00")));
}

TEST(PacketReader, WaitsForWholePackets) {
  PacketSender sender;
  PacketReader reader;
  ASSERT_TRUE(sender.SetKeys(Keys("aes-256-cbc", "hmac-sha1-96", 3)));
  ASSERT_TRUE(reader.SetKeys(Keys("aes-256-cbc", "hmac-sha1-96", 3)));
  const Bytes wire = *sender.Encode({PacketType::Notify, 0, kServer, {}, Bytes(40, 9)});
  ASSERT_TRUE(reader.Feed(ByteView(wire).first(wire.size() - 1)));
  for (int i = 0; i < 3; ++i) {
    Result<std::optional<Packet>> next = reader.Next();
    ASSERT_TRUE(next);
    EXPECT_FALSE(*next) << "one byte missing";
  }
  ASSERT_TRUE(reader.Feed(ByteView(wire).last(1)));
  Result<std::optional<Packet>> next = reader.Next();
  ASSERT_TRUE(next && *next);
  EXPECT_EQ((*next)->data, Bytes(40, 9));
}

}  // namespace
}  // namespace silc::wire
