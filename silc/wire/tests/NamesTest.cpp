// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/Names.h"

#include <gtest/gtest.h>

#include "silc/wire/Command.h"
#include "silc/wire/PacketTypes.h"

namespace silc::wire {
namespace {

TEST(Names, StatusTexts) {
  for (std::uint8_t ok : {0, 1, 2, 3}) EXPECT_EQ(StatusText(ok), "");
  EXPECT_EQ(StatusText(10), "There was no such nickname");
  EXPECT_EQ(StatusText(16), "Wilcrads not allowed");
  EXPECT_EQ(StatusText(static_cast<std::uint8_t>(StatusCode::KeyExchangeFailed)), "Key exchange failed");
  EXPECT_EQ(StatusText(59), "Unknown public key");
  EXPECT_EQ(StatusText(60), "Unknown status");
  EXPECT_EQ(StatusText(5), "Unknown status");
  EXPECT_TRUE(IsErrorStatus(10));
  EXPECT_FALSE(IsErrorStatus(3));
}

TEST(Names, SkeStatusTexts) {
  EXPECT_EQ(SkeStatusText(0), "Ok");
  EXPECT_EQ(SkeStatusText(11), "Invalid cookie");
  EXPECT_EQ(SkeStatusText(18), "Key exchange timeout");
  EXPECT_EQ(SkeStatusText(19), "Unknown key exchange status");
}

TEST(Names, CommandNames) {
  EXPECT_EQ(CommandName(0), "NONE");
  EXPECT_EQ(CommandName(static_cast<std::uint8_t>(CommandId::Join)), "JOIN");
  EXPECT_EQ(CommandName(27), "SERVICE");
  EXPECT_EQ(CommandName(28), "UNKNOWN");
  EXPECT_EQ(CommandName(200), "PRIVATE RANGE");
  EXPECT_EQ(CommandName(254), "PRIVATE RANGE");
  EXPECT_EQ(CommandName(255), "RESERVED");
}

TEST(Names, PacketTypeNames) {
  EXPECT_EQ(PacketTypeName(1), "DISCONNECT");
  EXPECT_EQ(PacketTypeName(static_cast<std::uint8_t>(PacketType::ChannelMessage)), "CHANNEL MESSAGE");
  EXPECT_EQ(PacketTypeName(23), "REKEY_DONE");
  EXPECT_EQ(PacketTypeName(28), "RESUME CLIENT");
  for (std::uint8_t unnamed : {0, 29, 30, 255}) EXPECT_EQ(PacketTypeName(unnamed), "UNKNOWN") << int(unnamed);
}

}  // namespace
}  // namespace silc::wire
