// SPDX-License-Identifier: Apache-2.0
// Puts message/partial fragments back together into whole entities, per sender and fragment id, within bounds
// that no sender can push past: the size of one entity, the assemblies one sender has open, the memory all of
// them hold, and how long an assembly may wait for its next fragment. Pure: time is given by the caller.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "silc/core/Bytes.h"

namespace silc::client {

struct AssemblyLimits {
  std::size_t maxEntityBytes = 16 * 1024 * 1024;  // an entity larger than this is never assembled
  std::size_t maxPerSender = 4;                    // open assemblies of one sender; a new one ends its oldest
  std::size_t maxHeldBytes = 64 * 1024 * 1024;     // all open assemblies together
  std::chrono::seconds idleTimeout{60};            // without a new fragment for this long, an assembly ends
};

class PartialAssembler {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  enum class Outcome {
    NotFragment,  // the message is no message/partial entity: the caller handles it as it is
    Held,         // a fragment was kept (or was a duplicate); the entity is not complete yet
    Complete,     // the fragment completed its entity, which `entity` holds
    Dropped,      // a malformed or conflicting fragment, or one past a bound: nothing kept for it
    TooLarge,     // the fragment would make its entity larger than maxEntityBytes: its assembly ended
  };
  struct Added {
    Outcome outcome;
    Bytes entity;
  };

  // Memory an assembly is charged for each fragment it holds, beyond the piece itself.
  static constexpr std::size_t kFragmentOverhead = 128;

  explicit PartialAssembler(AssemblyLimits limits = {}) : limits_(limits) {}

  // A data message from sender (raw client ID). A fragment that conflicts with its assembly (another total, a
  // number past the total, other bytes for a number already held) ends that assembly. When memory runs out,
  // the sender holding the most loses its least recently fed assembly first, until the fragment fits.
  Added Add(ByteView sender, ByteView message, TimePoint now);
  // Ends every assembly that has waited longer than the idle time-out.
  void Expire(TimePoint now);
  // Ends every assembly of sender: it left, signed off or was removed.
  void ForgetSender(ByteView sender);
  // Ends every assembly.
  void Clear() {
    assemblies_.clear();
    held_ = 0;
  }

  std::size_t Assemblies() const { return assemblies_.size(); }
  std::size_t HeldBytes() const { return held_; }
  const AssemblyLimits& Limits() const { return limits_; }

 private:
  using Key = std::pair<Bytes, std::string>;  // sender, fragment id
  struct Assembly {
    std::map<std::uint32_t, Bytes> pieces;
    std::optional<std::uint32_t> total;
    std::size_t pieceBytes = 0;
    std::size_t charged = 0;  // pieceBytes plus the overhead of each piece
    TimePoint lastFragment{};
  };
  using Map = std::map<Key, Assembly>;

  void End(Map::iterator assembly);
  // Makes room for `bytes` more; false when the assembly at `keep` had to end for it.
  bool MakeRoom(std::size_t bytes, const Key& keep);
  // The first assembly of sender in the map, and the least recently fed one (end() when it has none).
  Map::iterator FirstOf(ByteView sender);
  Map::iterator OldestOf(ByteView sender);
  std::size_t CountOf(ByteView sender);

  AssemblyLimits limits_;
  Map assemblies_;
  std::size_t held_ = 0;
};

}  // namespace silc::client
