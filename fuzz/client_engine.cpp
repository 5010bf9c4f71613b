// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary server packets (in the clear) to a connected client engine that has joined a channel with a
// key, then lets an hour of timers run: notifications, replies, channel keys, channel messages, WHOIS
// resolution, GETKEY answers and re-key packets from a hostile server must never crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>

#include "silc/client/EngineState.h"
#include "silc/wire/ChannelKey.h"
#include "silc/wire/Command.h"
#include "silc/wire/PacketSender.h"

using namespace silc;
using namespace silc::client;

namespace {

const std::uint8_t kServer[] = {0x7F, 0, 0, 1, 0xC2, 0x02, 0x00, 0xFF};
const std::uint8_t kSelf[] = {0x7F, 0, 0, 1, 0x01, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const std::uint8_t kChannel[] = {0x7F, 0, 0, 1, 0xC2, 0x02, 0x12, 0x34};
// The setup's JOIN takes an ident of its own, so that the engine's own commands count from 1 as the seeds expect.
constexpr std::uint16_t kJoinIdent = 0x7FFF;

ChannelEntry* gJoined = nullptr;

void Ignore(Client*, Connection*, const Notification&) {}
void KeepJoined(Client*, Connection*, bool, const CommandReply& reply) {
  if (reply.ident == kJoinIdent) gJoined = reply.channel;
}
const ClientOperations kOps = {nullptr, nullptr, nullptr, Ignore,  nullptr, KeepJoined, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,    nullptr};

Bytes U32Bytes(std::uint32_t value) {
  Bytes out;
  ByteWriter(out).U32(value);
  return out;
}

// The server's reply to our JOIN of "fuzz": we are its only member, and its key is 32 bytes of 7.
Bytes JoinReply(const wire::Id& server, const wire::Id& self, const wire::Id& channel) {
  Bytes status = wire::EncodeStatus({0, 0}), channelId = wire::EncodeIdPayload(channel);
  Bytes selfId = wire::EncodeIdPayload(self), mode = U32Bytes(0), count = U32Bytes(1), modes = U32Bytes(0);
  Bytes key = wire::EncodeChannelKey(*wire::ChannelId::From(channel), "aes-256-cbc", Bytes(32, 7));
  const wire::Argument args[] = {{1, status}, {2, AsBytes("fuzz")}, {3, channelId}, {4, selfId},
                                 {5, mode},   {6, mode},             {7, key},       {11, AsBytes("hmac-sha1-96")},
                                 {12, count}, {13, selfId},          {14, modes}};
  auto reply = wire::EncodeCommand(wire::CommandId::Join, kJoinIdent, args);
  auto packet = wire::PacketSender().Encode({wire::PacketType::CommandReply, 0, server, wire::Id{}, *reply});
  if (!reply || !packet) __builtin_trap();
  return std::move(*packet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EngineState engine(Events(kOps, nullptr, nullptr), EngineSettings{});
  const wire::Id server = *wire::Id::Make(wire::IdType::Server, kServer);
  const wire::Id self = *wire::Id::Make(wire::IdType::Client, kSelf);
  const wire::Id channel = *wire::Id::Make(wire::IdType::Channel, kChannel);
  engine.AddressServer(server);
  engine.Registered(self, "self");
  const Bytes selfId = wire::EncodeIdPayload(self);
  const CommandArgument join[] = {{1, AsBytes("fuzz")}, {2, selfId}};
  if (engine.SendApplicationCommand(static_cast<std::uint8_t>(wire::CommandId::Join), kJoinIdent, join) == 0)
    __builtin_trap();
  gJoined = nullptr;
  engine.Receive(JoinReply(server, self, channel), TimePoint{});
  if (gJoined == nullptr || engine.MaxChannelMessage(gJoined) == 0) __builtin_trap();

  engine.Receive(ByteView(data, size), TimePoint{});
  engine.OnTimer(TimePoint{} + std::chrono::seconds(3601));
  // Each piece of held work stands for at least one packet of the input.
  const EngineState::Footprint kept = engine.Kept();
  if (kept.heldWork > size || kept.pendingCommands > EngineState::kMaxPending || kept.senderKeys > Entries::kMaxClients)
    __builtin_trap();
  return 0;
}
