// SPDX-License-Identifier: Apache-2.0
#include "silc/client/PartialAssembler.h"

#include <algorithm>

#include "silc/wire/Partial.h"

namespace silc::client {
namespace {

bool SameSender(const Bytes& held, ByteView sender) { return std::ranges::equal(held, sender); }

}  // namespace

PartialAssembler::Added PartialAssembler::Add(ByteView sender, ByteView message, TimePoint now) {
  auto decoded = wire::DecodePartialFragment(message);
  if (!decoded) return {Outcome::Dropped, {}};
  if (!*decoded) return {Outcome::NotFragment, {}};
  Expire(now);
  wire::PartialFragment& fragment = **decoded;
  const std::uint32_t number = fragment.parameters.number;
  const std::optional<std::uint32_t> total = fragment.parameters.total;
  Key key{Bytes(sender.begin(), sender.end()), std::move(fragment.parameters.id)};

  auto it = assemblies_.find(key);
  if (it == assemblies_.end()) {
    if (fragment.piece.size() > limits_.maxEntityBytes) return {Outcome::TooLarge, {}};
    if (limits_.maxPerSender == 0) return {Outcome::Dropped, {}};
    if (CountOf(sender) >= limits_.maxPerSender) End(OldestOf(sender));
    it = assemblies_.emplace(key, Assembly{}).first;
  }
  Assembly& assembly = it->second;
  assembly.lastFragment = now;
  const std::uint32_t knownTotal = total ? *total : assembly.total.value_or(0);
  const bool otherTotal = total && assembly.total && *total != *assembly.total;
  const bool pastTotal = knownTotal != 0 && (number > knownTotal || (!assembly.pieces.empty() &&
                                                                     assembly.pieces.rbegin()->first > knownTotal));
  const auto held = assembly.pieces.find(number);
  const bool again = held != assembly.pieces.end();  // the same number again: kept only once
  const bool otherBytes = again && held->second != fragment.piece;
  const bool tooLarge = !again && assembly.pieceBytes + fragment.piece.size() > limits_.maxEntityBytes;
  if (otherTotal || pastTotal || otherBytes || tooLarge) {
    End(it);
    return {tooLarge ? Outcome::TooLarge : Outcome::Dropped, {}};
  }
  if (!again) {
    const std::size_t charge = fragment.piece.size() + kFragmentOverhead;
    if (!MakeRoom(charge, key)) return {Outcome::Dropped, {}};
    assembly.pieceBytes += fragment.piece.size();
    assembly.charged += charge;
    held_ += charge;
    assembly.pieces.emplace(number, std::move(fragment.piece));
  }
  assembly.total = knownTotal != 0 ? std::optional(knownTotal) : std::nullopt;
  if (!assembly.total || assembly.pieces.size() != *assembly.total) return {Outcome::Held, {}};

  Added done{Outcome::Complete, {}};
  done.entity.reserve(assembly.pieceBytes);
  // Each piece is freed once copied, so that the entity and its pieces are not held in full at once.
  for (auto& [n, piece] : assembly.pieces) {
    done.entity.insert(done.entity.end(), piece.begin(), piece.end());
    Bytes().swap(piece);
  }
  End(it);
  return done;
}

void PartialAssembler::Expire(TimePoint now) {
  for (auto it = assemblies_.begin(); it != assemblies_.end();) {
    auto next = std::next(it);
    if (now - it->second.lastFragment >= limits_.idleTimeout) End(it);
    it = next;
  }
}

void PartialAssembler::ForgetSender(ByteView sender) {
  for (auto it = FirstOf(sender); it != assemblies_.end() && SameSender(it->first.first, sender);) End(it++);
}

void PartialAssembler::End(Map::iterator assembly) {
  held_ -= assembly->second.charged;
  assemblies_.erase(assembly);
}

bool PartialAssembler::MakeRoom(std::size_t bytes, const Key& keep) {
  while (held_ + bytes > limits_.maxHeldBytes) {
    std::map<Bytes, std::size_t> bySender;
    bySender[keep.first] += bytes;
    for (const auto& [key, assembly] : assemblies_) bySender[key.first] += assembly.charged;
    auto most = std::ranges::max_element(bySender, {}, [](const auto& entry) { return entry.second; });
    auto victim = OldestOf(most->first);
    const bool ownEnds = victim->first == keep;
    End(victim);
    if (ownEnds) return false;
  }
  return true;
}

PartialAssembler::Map::iterator PartialAssembler::FirstOf(ByteView sender) {
  return assemblies_.lower_bound(Key{Bytes(sender.begin(), sender.end()), std::string()});
}

PartialAssembler::Map::iterator PartialAssembler::OldestOf(ByteView sender) {
  auto oldest = assemblies_.end();
  for (auto it = FirstOf(sender); it != assemblies_.end() && SameSender(it->first.first, sender); ++it) {
    if (oldest == assemblies_.end() || it->second.lastFragment < oldest->second.lastFragment) oldest = it;
  }
  return oldest;
}

std::size_t PartialAssembler::CountOf(ByteView sender) {
  std::size_t count = 0;
  for (auto it = FirstOf(sender); it != assemblies_.end() && SameSender(it->first.first, sender); ++it) ++count;
  return count;
}

}  // namespace silc::client
