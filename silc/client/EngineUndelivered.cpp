// SPDX-License-Identifier: Apache-2.0
// What a connection had not delivered when it ended: the channel messages that never left this client, handed
// back whole for sending again, and those written out that the server's side never acknowledged, which may or may
// not have arrived. Channel messages are kept, with what they came from, until their bytes are acknowledged.
#include <set>

#include "silc/client/EngineState.h"

namespace silc::client {
namespace {

const Bytes& SourceOf(const Outgoing& outgoing) {
  if (const auto* whole = std::get_if<Bytes>(&outgoing.source)) return *whole;
  return *std::get<std::shared_ptr<const Bytes>>(outgoing.source);
}

}  // namespace

void EngineState::Acknowledged(std::uint64_t position) {
  acknowledged_ = std::max(acknowledged_, std::min(position, out_.Taken()));
  // Without word from the socket nothing is kept longer than a socket holds unsent.
  const std::uint64_t forgotten =
      out_.Taken() > wire::OutputQueue::kRememberedAfterTaking ? out_.Taken() - wire::OutputQueue::kRememberedAfterTaking : 0;
  const std::uint64_t settled = std::max(acknowledged_, forgotten);
  while (!outgoing_.empty() && outgoing_.front().end <= settled) outgoing_.pop_front();
}

// A message comes back once, whole, however many of its fragments were left: the fragments that left carry its old
// fragment id and the receivers drop them with the sender's old client ID, so the entity goes out again entire.
Undelivered EngineState::TakeUndelivered() {
  Undelivered undelivered;
  std::set<const Bytes*> handedBack, counted;
  auto handBack = [&](ChannelEntry* channel, std::uint16_t flags, const Bytes& source, Bytes* movable) {
    if (!handedBack.insert(&source).second) return;
    undelivered.unsent.push_back({channel, flags, movable != nullptr ? std::move(*movable) : source});
  };
  for (Outgoing& outgoing : outgoing_) {
    if (outgoing.end > out_.Taken())
      handBack(outgoing.channel, outgoing.flags, SourceOf(outgoing), std::get_if<Bytes>(&outgoing.source));
  }
  for (QueuedMessage& queued : queued_) {
    if (auto* whole = std::get_if<Bytes>(&queued.message)) handBack(queued.channel, queued.flags, *whole, whole);
    else handBack(queued.channel, queued.flags, *std::get<wire::PartialCutter>(queued.message).Entity(), nullptr);
  }
  for (const Outgoing& outgoing : outgoing_) {
    const Bytes& source = SourceOf(outgoing);
    if (outgoing.end > acknowledged_ && outgoing.end <= out_.Taken() && !handedBack.contains(&source))
      counted.insert(&source);
  }
  undelivered.possiblyLost = counted.size();
  outgoing_.clear();
  queued_.clear();
  return undelivered;
}

}  // namespace silc::client
