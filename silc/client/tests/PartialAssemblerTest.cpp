// SPDX-License-Identifier: Apache-2.0
#include "silc/client/PartialAssembler.h"

#include <gtest/gtest.h>

#include "silc/wire/Mime.h"
#include "silc/wire/Partial.h"

namespace silc::client {
namespace {

using Outcome = PartialAssembler::Outcome;
using std::chrono::seconds;

const Bytes kAlice(16, 0xA1);
const Bytes kBob(16, 0xB0);

Bytes Entity(std::size_t bodyBytes, char fill = 'x') {
  return wire::EncodeMime({{"Content-Type", "application/x-kss"}}, std::string(bodyBytes, fill));
}

std::vector<Bytes> Fragments(const Bytes& entity, std::size_t room, const std::string& id = "id-1") {
  wire::PartialCutter cutter(entity, id);
  std::vector<Bytes> out;
  while (auto next = cutter.Next(room)) out.push_back(std::move(*next));
  return out;
}

Bytes Fragment(const std::string& id, std::uint32_t number, std::optional<std::uint32_t> total,
               std::string_view piece = "piece") {
  return wire::EncodePartialFragment({id, number, total}, AsBytes(piece));
}

class PartialAssemblerTest : public ::testing::Test {
 protected:
  PartialAssembler::Added Add(const Bytes& sender, ByteView message) {
    return assembler.Add(sender, message, now);
  }
  // Feeds the fragments in the given order (1-based numbers); the outcome of the last.
  Outcome Feed(const Bytes& sender, const std::vector<Bytes>& fragments, const std::vector<int>& order,
               Bytes* entity = nullptr) {
    Outcome last = Outcome::NotFragment;
    for (int n : order) {
      auto added = Add(sender, fragments.at(static_cast<std::size_t>(n - 1)));
      last = added.outcome;
      if (entity != nullptr && last == Outcome::Complete) *entity = std::move(added.entity);
    }
    return last;
  }

  AssemblyLimits limits;
  PartialAssembler assembler{limits};
  PartialAssembler::TimePoint now{};
};

TEST_F(PartialAssemblerTest, AssemblesInAnyOrderAndIgnoresDuplicates) {
  const Bytes entity = Entity(5000);
  const auto fragments = Fragments(entity, 1200);
  ASSERT_EQ(fragments.size(), 5u);
  const std::vector<std::vector<int>> orders = {
      {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, {3, 1, 3, 5, 2, 2, 4}, {5, 5, 1, 2, 3, 4}};
  for (const auto& order : orders) {
    SCOPED_TRACE(::testing::PrintToString(order));
    std::vector<int> allButLast(order.begin(), order.end() - 1);
    EXPECT_EQ(Feed(kAlice, fragments, allButLast), Outcome::Held);
    Bytes whole;
    EXPECT_EQ(Feed(kAlice, fragments, {order.back()}, &whole), Outcome::Complete);
    EXPECT_EQ(whole, entity);
    EXPECT_EQ(assembler.Assemblies(), 0u);
    EXPECT_EQ(assembler.HeldBytes(), 0u);
  }
}

// A repeated fragment is kept once, whatever the limits, and may bring the total the first copy lacked.
TEST_F(PartialAssemblerTest, ARepeatedFragmentIsNeitherCountedTwiceNorLost) {
  limits.maxEntityBytes = 10;
  PartialAssembler tight(limits);
  EXPECT_EQ(tight.Add(kAlice, Fragment("r", 1, {}, "12345"), now).outcome, Outcome::Held);
  EXPECT_EQ(tight.Add(kAlice, Fragment("r", 2, {}, "67890"), now).outcome, Outcome::Held);
  EXPECT_EQ(tight.Add(kAlice, Fragment("r", 2, {}, "67890"), now).outcome, Outcome::Held) << "not too large";
  const auto last = tight.Add(kAlice, Fragment("r", 2, 2, "67890"), now);
  EXPECT_EQ(last.outcome, Outcome::Complete) << "the total on a repeat completes the entity";
  EXPECT_EQ(AsText(last.entity), "1234567890");
}

TEST_F(PartialAssemblerTest, PlainMessagesPassAndMalformedFragmentsAreDropped) {
  EXPECT_EQ(Add(kAlice, Entity(10)).outcome, Outcome::NotFragment);
  EXPECT_EQ(Add(kAlice, AsBytes("hi")).outcome, Outcome::NotFragment);
  EXPECT_EQ(Add(kAlice, AsBytes("Content-Type: message/partial; number=1\r\n\r\nx"))
                .outcome,
            Outcome::Dropped);
  EXPECT_EQ(Add(kAlice, Fragment(std::string(wire::kMaxPartialIdLength + 1, 'i'), 1, 1)).outcome, Outcome::Dropped);
  EXPECT_EQ(assembler.Assemblies(), 0u);
}

// Two senders may pick the same id: their fragments never mix, and neither can complete the other's entity.
TEST_F(PartialAssemblerTest, SendersWithTheSameIdAreKeptApart) {
  const Bytes fromAlice = Entity(3000, 'a');
  const Bytes fromBob = Entity(3000, 'b');
  const auto a = Fragments(fromAlice, 1200, "same");
  const auto b = Fragments(fromBob, 1200, "same");
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(Feed(kAlice, a, {1, 2}), Outcome::Held);
  EXPECT_EQ(Feed(kBob, b, {3}), Outcome::Held) << "Bob's last fragment does not finish Alice's entity";
  EXPECT_EQ(assembler.Assemblies(), 2u);
  Bytes whole;
  EXPECT_EQ(Feed(kAlice, a, {3}, &whole), Outcome::Complete);
  EXPECT_EQ(whole, fromAlice);
  EXPECT_EQ(Feed(kBob, b, {1, 2}, &whole), Outcome::Complete);
  EXPECT_EQ(whole, fromBob);
}

TEST_F(PartialAssemblerTest, ConflictingFragmentEndsItsAssembly) {
  struct Case {
    const char* what;
    std::vector<Bytes> held;
    Bytes conflicting;
  };
  const std::vector<Case> cases = {
      {"another total", {Fragment("c", 1, {}), Fragment("c", 3, 3)}, Fragment("c", 2, 4)},
      {"a number past the total", {Fragment("c", 1, {}), Fragment("c", 3, 3)}, Fragment("c", 4, {})},
      {"a total below a number held", {Fragment("c", 5, {})}, Fragment("c", 4, 4)},
      {"other bytes for a number held", {Fragment("c", 1, {}, "one")}, Fragment("c", 1, {}, "uno")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Bytes& fragment : c.held) EXPECT_EQ(Add(kAlice, fragment).outcome, Outcome::Held);
    EXPECT_EQ(Add(kAlice, c.conflicting).outcome, Outcome::Dropped);
    EXPECT_EQ(assembler.Assemblies(), 0u);
    EXPECT_EQ(assembler.HeldBytes(), 0u);
  }
  // What came before the conflict is gone: the rest of the entity no longer completes it.
  EXPECT_EQ(Add(kAlice, Fragment("c", 1, {})).outcome, Outcome::Held);
  EXPECT_EQ(Add(kAlice, Fragment("c", 3, 3)).outcome, Outcome::Held);
}

TEST_F(PartialAssemblerTest, AssemblyWithoutNewFragmentsTimesOut) {
  const auto fragments = Fragments(Entity(5000), 1200);
  EXPECT_EQ(Feed(kAlice, fragments, {1, 2}), Outcome::Held);
  now += limits.idleTimeout - seconds(1);
  EXPECT_EQ(Feed(kAlice, fragments, {3}), Outcome::Held) << "each fragment restarts the wait";
  now += limits.idleTimeout - seconds(1);
  assembler.Expire(now);
  EXPECT_EQ(assembler.Assemblies(), 1u);
  now += seconds(1);
  assembler.Expire(now);
  EXPECT_EQ(assembler.Assemblies(), 0u);
  EXPECT_EQ(assembler.HeldBytes(), 0u);
  EXPECT_EQ(Feed(kAlice, fragments, {4, 5}), Outcome::Held) << "the late rest starts over and never completes";
}

TEST_F(PartialAssemblerTest, SenderThatLeavesLosesOnlyItsOwnAssemblies) {
  const auto fragments = Fragments(Entity(5000), 1200);
  Feed(kAlice, fragments, {1, 2});
  Feed(kBob, fragments, {1, 2});
  assembler.ForgetSender(kAlice);
  EXPECT_EQ(assembler.Assemblies(), 1u);
  EXPECT_EQ(Feed(kAlice, fragments, {3, 4, 5}), Outcome::Held);
  EXPECT_EQ(Feed(kBob, fragments, {3, 4, 5}), Outcome::Complete);
}

TEST_F(PartialAssemblerTest, EntityLargerThanTheLimitIsNeverAssembled) {
  limits.maxEntityBytes = 4000;
  PartialAssembler bounded(limits);
  const auto fragments = Fragments(Entity(5000), 1200);
  std::vector<Outcome> outcomes;
  for (std::size_t i = 0; i + 1 < fragments.size(); ++i)
    outcomes.push_back(bounded.Add(kAlice, fragments[i], now).outcome);
  EXPECT_EQ(outcomes.back(), Outcome::TooLarge) << "the fragment past the limit says why its entity ended";
  EXPECT_EQ(bounded.Assemblies(), 0u);
  EXPECT_EQ(bounded.Add(kAlice, Fragment("one", 1, 1, std::string(4001, 'o')), now).outcome, Outcome::TooLarge);
  EXPECT_EQ(bounded.Add(kAlice, fragments.back(), now).outcome, Outcome::Held) << "a new assembly, not completed";
  const auto fits = Fragments(Entity(3900), 1200, "fits");
  Outcome last = Outcome::NotFragment;
  for (const Bytes& fragment : fits) last = bounded.Add(kAlice, fragment, now).outcome;
  EXPECT_EQ(last, Outcome::Complete);
}

TEST_F(PartialAssemblerTest, OneSendersNewAssemblyEndsItsOldestBeyondItsShare) {
  for (std::size_t i = 0; i < limits.maxPerSender; ++i) {
    now += seconds(1);
    EXPECT_EQ(Add(kAlice, Fragment("open-" + std::to_string(i), 1, {})).outcome, Outcome::Held);
  }
  now += seconds(1);
  EXPECT_EQ(Add(kBob, Fragment("open-0", 1, {})).outcome, Outcome::Held) << "another sender's share is its own";
  EXPECT_EQ(Add(kAlice, Fragment("one-more", 1, {})).outcome, Outcome::Held);
  EXPECT_EQ(assembler.Assemblies(), limits.maxPerSender + 1);
  EXPECT_EQ(Add(kAlice, Fragment("open-0", 2, 2)).outcome, Outcome::Held) << "open-0 ended: this one starts over";
  EXPECT_EQ(Add(kAlice, Fragment("open-1", 2, 2)).outcome, Outcome::Held) << "open-0 took the room of open-1";
  EXPECT_EQ(Add(kBob, Fragment("open-0", 2, 2)).outcome, Outcome::Complete);
}

// A flood of incomplete fragment sets never takes the held memory past its bound, and the flooding sender pays
// for it: another sender's entity still gets through.
TEST_F(PartialAssemblerTest, HeldMemoryStaysBoundedAndTheLargestHolderGivesWayFirst) {
  limits.maxHeldBytes = 20000;
  limits.maxPerSender = 1000;
  PartialAssembler bounded(limits);
  const std::string piece(1000, 'f');
  for (int i = 0; i < 200; ++i) {
    now += std::chrono::milliseconds(10);
    bounded.Add(kAlice, Fragment("flood-" + std::to_string(i), 1, {}, piece), now);
    EXPECT_LE(bounded.HeldBytes(), limits.maxHeldBytes);
  }
  EXPECT_GT(bounded.HeldBytes(), limits.maxHeldBytes - 2 * piece.size());
  const Bytes entity = Entity(6000);
  Outcome last = Outcome::NotFragment;
  for (const Bytes& fragment : Fragments(entity, 1200, "honest")) {
    last = bounded.Add(kBob, fragment, now).outcome;
    EXPECT_LE(bounded.HeldBytes(), limits.maxHeldBytes);
  }
  EXPECT_EQ(last, Outcome::Complete);
  EXPECT_EQ(bounded.Add(kAlice, Fragment("huge", 1, {}, std::string(limits.maxHeldBytes, 'h')), now).outcome,
            Outcome::Dropped);
  EXPECT_LE(bounded.HeldBytes(), limits.maxHeldBytes);
}

}  // namespace
}  // namespace silc::client
