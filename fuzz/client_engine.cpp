// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary server packets (in the clear) to a connected client engine that has joined a channel with a
// key, then lets an hour of timers run: notifications, replies, channel keys, channel messages, WHOIS
// resolution, GETKEY answers and re-key packets from a hostile server must never crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>

#include "silc/client/EngineState.h"

using namespace silc;
using namespace silc::client;

namespace {

const std::uint8_t kServer[] = {0x7F, 0, 0, 1, 0xC2, 0x02, 0x00, 0xFF};
const std::uint8_t kSelf[] = {0x7F, 0, 0, 1, 0x01, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const std::uint8_t kChannel[] = {0x7F, 0, 0, 1, 0xC2, 0x02, 0x12, 0x34};

void Ignore(Client*, Connection*, const Notification&) {}
const ClientOperations kOps = {nullptr, nullptr, nullptr, Ignore,  nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EngineState engine(Events(kOps, nullptr, nullptr), EngineSettings{});
  engine.phase_ = Phase::Connected;
  engine.serverId_ = *wire::Id::Make(wire::IdType::Server, kServer);
  engine.localId_ = *wire::Id::Make(wire::IdType::Client, kSelf);
  engine.localClientId_ = wire::ClientId::From(engine.localId_);
  engine.self_ = engine.entries_.AddClient(kSelf);
  engine.self_->nickname = "self";
  ChannelEntry& channel = engine.entries_.AddChannel(kChannel);
  channel.joined = true;
  Entries::AddMember(channel, engine.self_, 0);
  if (!engine.channelKeys_[channel.id].Install("aes-256-cbc", Bytes(32, 7), TimePoint{})) __builtin_trap();

  engine.Receive(ByteView(data, size), TimePoint{});
  engine.OnTimer(TimePoint{} + std::chrono::seconds(3601));
  // Each piece of held work stands for at least one packet of the input.
  if (engine.held_.size() > size || engine.pending_.size() > EngineState::kMaxPending ||
      engine.senderKeys_.size() > Entries::kMaxClients)
    __builtin_trap();
  return 0;
}
