// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "silc/core/tests/TestHex.h"
#include "silc/wire/ChannelKey.h"
#include "silc/wire/Command.h"
#include "silc/wire/Ids.h"
#include "silc/wire/Notify.h"
#include "silc/wire/Registration.h"

namespace silc::wire {
namespace {

using test::Hex;

// IDs seen on a real network: client ID of nickname "probe", server 127.0.0.1 port 706, a channel.
const Bytes kClientRaw = Hex("7f000001 df 8da843ff65205a61374b09");
const Bytes kServerRaw = Hex("7f000001 c202 00ff");
const Bytes kChannelRaw = Hex("7f000001 c202 1234");
const Bytes kClientIdPayload = Hex("0002 0010 7f000001df8da843ff65205a61374b09");

Id ClientIdOf(ByteView raw) { return *Id::Make(IdType::Client, raw); }

TEST(IdPayload, MatchesTheLayoutBothWays) {
  const Id client = ClientIdOf(kClientRaw);
  EXPECT_EQ(EncodeIdPayload(client), kClientIdPayload);
  EXPECT_EQ(EncodeNewId(client), kClientIdPayload) << "NEW_ID is one ID payload";
  Result<Id> decoded = DecodeIdPayload(kClientIdPayload);
  ASSERT_TRUE(decoded) << decoded.ErrorText();
  EXPECT_EQ(*decoded, client);

  Result<Id> server = DecodeIdPayload(Hex("0001 0008 7f000001c20200ff"));
  ASSERT_TRUE(server);
  EXPECT_EQ(server->Type(), IdType::Server);
  EXPECT_TRUE(ServerId::From(*server));
  EXPECT_FALSE(ClientId::From(*server)) << "typed IDs check the type";
}

TEST(IdPayload, RejectsMalformedInput) {
  const char* cases[] = {
      "",                                      // empty
      "0002 00",                               // truncated header
      "0002 0010 7f000001df8da843ff65205a6137",  // shorter than its length
      "0002 0010 7f000001df8da843ff65205a61374b09 00",  // trailing byte
      "0000 0001 00",                          // type none
      "0004 0001 00",                          // unknown type
      "0002 0000",                             // empty ID
      "0002 001d 00000000000000000000000000000000000000000000000000000000 00",  // 29 bytes
  };
  for (const char* input : cases) EXPECT_FALSE(DecodeIdPayload(Hex(input))) << input;
}

TEST(IdPayload, ListsHaveExactlyTheirCount) {
  const Bytes two = test::Concat({kClientIdPayload, Hex("0002 0002 abcd")});
  Result<std::vector<Id>> ids = DecodeIdPayloadList(two, 2);
  ASSERT_TRUE(ids) << ids.ErrorText();
  ASSERT_EQ(ids->size(), 2u);
  EXPECT_EQ(ids->at(1).Raw().size(), 2u);
  EXPECT_FALSE(DecodeIdPayloadList(two, 1)) << "trailing payload";
  EXPECT_FALSE(DecodeIdPayloadList(two, 3)) << "missing payload";
  EXPECT_FALSE(DecodeIdPayloadList(two, 0xFFFFFFFF)) << "absurd count";
}

// A client ID begins with the address of the server that gave it: 4 bytes for IPv4, 16 for IPv6.
TEST(ClientIdLayout, ServerAddressIsWhatPrecedesTheRandomByteAndTheHash) {
  const struct {
    const char* raw;
    const char* address;
  } cases[] = {
      {"7f000001 df 8da843ff65205a61374b09", "7f000001"},
      {"20010db8000000000000000000000001 07 8da843ff65205a61374b09", "20010db8000000000000000000000001"},
      {"8da843ff65205a61374b09", ""},  // too short to hold an address
  };
  for (const auto& c : cases) {
    auto id = ClientId::FromRaw(Hex(c.raw));
    ASSERT_TRUE(id) << c.raw;
    EXPECT_EQ(Bytes(ServerAddressOf(*id).begin(), ServerAddressOf(*id).end()), Hex(c.address)) << c.raw;
  }
}

TEST(Command, EncodesTheLayoutAndDropsEmptyArguments) {
  // IDENTIFY, ident 1, argument 5 = own client ID payload; an empty argument is left out of argc.
  const Argument arguments[] = {{1, {}}, {5, kClientIdPayload}};
  Result<Bytes> encoded = EncodeCommand(CommandId::Identify, 1, arguments);
  ASSERT_TRUE(encoded) << encoded.ErrorText();
  EXPECT_EQ(*encoded, Hex("001d 03 01 0001 | 0014 05 0002 0010 7f000001df8da843ff65205a61374b09"));
  EXPECT_FALSE(EncodeCommand(CommandId::None, 1, arguments));
}

TEST(Command, DecodesAHandMadeJoin) {
  // JOIN, ident 4: (1) channel name, (2) client ID payload.
  const Bytes join = Hex("0025 0e 02 0004 | 0005 01 6b737331 21 | 0014 02 0002 0010 7f000001df8da843ff65205a61374b09");
  Result<CommandPayload> decoded = DecodeCommand(join);
  ASSERT_TRUE(decoded) << decoded.ErrorText();
  EXPECT_EQ(decoded->command, CommandId::Join);
  EXPECT_EQ(decoded->ident, 4);
  ASSERT_EQ(decoded->arguments.Count(), 2u);
  EXPECT_EQ(AsText(*decoded->arguments.Get(1)), "kss1!");
  EXPECT_EQ(Bytes(decoded->arguments.Get(2)->begin(), decoded->arguments.Get(2)->end()), kClientIdPayload);
  EXPECT_FALSE(decoded->arguments.Has(3));
}

TEST(Command, RejectsMalformedPayloads) {
  const char* cases[] = {
      "",                             // empty
      "0006 01 00",                   // truncated header
      "0007 01 00 0001",              // length says more than there is
      "0006 01 00 0001 00",           // length says less than there is
      "0006 00 00 0001",              // command 0
      "000a 01 01 0001 0001 01",      // argument shorter than its length
      "0006 01 01 0001",              // argc 1, no argument
      "000b 01 01 0001 0001 01 aa 00",  // trailing byte after the arguments
      "0009 01 02 0001 0000 01",      // argc 2, one argument
  };
  for (const char* input : cases) EXPECT_FALSE(DecodeCommand(Hex(input))) << input;
}

TEST(Command, StatusPayloadReadsBothForms) {
  EXPECT_EQ(EncodeStatus({2, 10}), Hex("020a"));
  struct Case {
    const char* bytes;
    int status, error;
  } cases[] = {{"0000", 0, 0}, {"0a00", 10, 0}, {"020a", 2, 10}, {"000a", 10, 0} /* old 16-bit status */};
  for (const Case& c : cases) {
    Result<CommandStatus> status = DecodeStatus(Hex(c.bytes));
    ASSERT_TRUE(status) << c.bytes;
    EXPECT_EQ(status->status, c.status) << c.bytes;
    EXPECT_EQ(status->error, c.error) << c.bytes;
  }
  EXPECT_FALSE(DecodeStatus(Hex("00")));
  EXPECT_FALSE(DecodeStatus(Hex("000000")));
}

TEST(Command, IdentCounterSkipsZero) {
  EXPECT_EQ(NextCommandIdent(0), 1);
  EXPECT_EQ(NextCommandIdent(1), 2);
  EXPECT_EQ(NextCommandIdent(0xFFFF), 1);
}

TEST(Notify, MatchesTheLayoutBothWays) {
  // JOIN notify: (1) client ID payload, (2) channel ID payload.
  const Bytes channelIdPayload = Hex("0003 0008 7f000001c2021234");
  const Bytes wire = Hex("0002 002b 02 | 0014 01 0002 0010 7f000001df8da843ff65205a61374b09 | 000c 02 0003 0008 7f000001c2021234");
  const Argument arguments[] = {{1, kClientIdPayload}, {2, channelIdPayload}};
  Result<Bytes> encoded = EncodeNotify(NotifyType::Join, arguments);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(*encoded, wire);
  Result<NotifyPayload> decoded = DecodeNotify(wire);
  ASSERT_TRUE(decoded) << decoded.ErrorText();
  EXPECT_EQ(decoded->type, NotifyType::Join);
  EXPECT_EQ(decoded->arguments.Count(), 2u);

  const Bytes hello = Hex("0000 000b 01 0003 01 486921");
  Result<NotifyPayload> none = DecodeNotify(hello);
  ASSERT_TRUE(none);
  EXPECT_EQ(AsText(*none->arguments.Get(1)), "Hi!");
  Result<NotifyPayload> unknown = DecodeNotify(Hex("0063 0005 00"));
  ASSERT_TRUE(unknown) << "unknown types decode, receivers ignore them";
  EXPECT_EQ(static_cast<int>(unknown->type), 0x63);
}

TEST(Notify, RejectsMalformedPayloads) {
  const char* cases[] = {
      "0000 00",                   // truncated
      "0000 0006 00",              // length more than there is
      "0000 0005 00 00",           // trailing byte
      "0000 0005 01",              // argc 1, no argument
      "0000 000b 01 0004 01 486921",  // argument runs past the end
      "0000 000c 01 0003 01 486921 00",  // trailing byte after the argument
  };
  for (const char* input : cases) EXPECT_FALSE(DecodeNotify(Hex(input))) << input;
}

TEST(ChannelKey, MatchesTheLayoutBothWays) {
  const Bytes key(32, 0xAB);
  const Bytes wire = test::Concat({Hex("0008 7f000001c2021234 000b"), AsBytes("aes-256-cbc"), Hex("0020"), key});
  const ChannelId channel = *ChannelId::FromRaw(kChannelRaw);
  EXPECT_EQ(EncodeChannelKey(channel, "aes-256-cbc", key), wire);
  Result<ChannelKeyPayload> decoded = DecodeChannelKey(wire);
  ASSERT_TRUE(decoded) << decoded.ErrorText();
  EXPECT_EQ(decoded->channel, channel);
  EXPECT_EQ(decoded->cipher, "aes-256-cbc");
  EXPECT_EQ(Bytes(decoded->key.begin(), decoded->key.end()), key);
}

TEST(ChannelKey, RejectsMalformedPayloads) {
  const char* cases[] = {
      "0008 7f000001c2021234 0003 616263",       // no key field
      "0008 7f000001c2021234 0003 616263 0001",  // key shorter than its length
      "0008 7f000001c2021234 0003 616263 0001 aa 00",  // trailing byte
      "0000 0003 616263 0001 aa",                // empty channel ID
      "0008 7f000001c2021234 0000 0001 aa",      // empty cipher name
      "0008 7f000001c2021234 0003 616263 0000",  // empty key
      "001d 0000000000000000000000000000000000000000000000000000000000 0003 616263 0001 aa",  // 29-byte ID
  };
  for (const char* input : cases) EXPECT_FALSE(DecodeChannelKey(Hex(input))) << input;
}

TEST(NewClient, WritesTheNicknameFieldAndReadsBothForms) {
  // As real clients send it to a 1.2 server: username "probe", real name "SILC probe", empty nickname.
  const Bytes observed = Hex("0005 70726f6265 000a 53494c432070726f6265 0000");
  Result<Bytes> encoded = EncodeNewClient("probe", "SILC probe", "");
  ASSERT_TRUE(encoded);
  EXPECT_EQ(*encoded, observed);

  struct Case {
    const char* bytes;
    const char* nickname;
  } cases[] = {{"0005 70726f6265 000a 53494c432070726f6265 0000", ""},
               {"0005 70726f6265 000a 53494c432070726f6265", ""},
               {"0005 70726f6265 0000 0002 6e6e", "nn"}};
  for (const Case& c : cases) {
    const Bytes bytes = Hex(c.bytes);
    Result<NewClientPayload> decoded = DecodeNewClient(bytes);
    ASSERT_TRUE(decoded) << c.bytes << ": " << decoded.ErrorText();
    EXPECT_EQ(decoded->username, "probe");
    EXPECT_EQ(decoded->nickname, c.nickname);
  }
  const char* malformed[] = {
      "0005 70726f6265",                  // no real name
      "0005 70726f6265 0000 00",          // half a nickname length
      "0005 70726f6265 0000 0003 6e6e",   // nickname shorter than its length
      "0005 70726f6265 0000 0000 00",     // trailing byte
      "0000 0000 0000",                   // empty username
  };
  for (const char* input : malformed) EXPECT_FALSE(DecodeNewClient(Hex(input))) << input;
  EXPECT_FALSE(EncodeNewClient("", "x", "y"));
}

TEST(Disconnect, StatusThenOptionalMessage) {
  EXPECT_EQ(EncodeDisconnect(52, "Key exchange failed"), test::Concat({Hex("34"), AsBytes("Key exchange failed")}));
  const Bytes bytes = Hex("0d 4e6f");
  Result<DisconnectPayload> decoded = DecodeDisconnect(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->status, 13);
  EXPECT_EQ(decoded->message, "No");
  Result<DisconnectPayload> bare = DecodeDisconnect(Hex("34"));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->message.empty());
  EXPECT_FALSE(DecodeDisconnect({}));
}

}  // namespace
}  // namespace silc::wire
