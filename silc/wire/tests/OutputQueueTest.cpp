// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "silc/wire/OutputQueue.h"

namespace silc::wire {
namespace {

void Append(OutputQueue& queue, std::size_t bytes, bool message) {
  queue.Buffer().insert(queue.Buffer().end(), bytes, 0x5A);
  if (message) queue.EndMessage();
}

// Three messages of 100 bytes with a 10-byte packet between the first two: which end after a position.
TEST(OutputQueue, CountsTheMessagesThatEndAfterAPositionAlsoOnceTaken) {
  OutputQueue queue;
  Append(queue, 100, true);   // ends at 100
  Append(queue, 10, false);   // not a message
  Append(queue, 100, true);   // ends at 210
  Append(queue, 100, true);   // ends at 310
  struct Case {
    std::uint64_t position;
    std::size_t after;
  };
  for (const Case c : {Case{0, 3}, Case{99, 3}, Case{100, 2}, Case{209, 2}, Case{210, 1}, Case{310, 0}})
    EXPECT_EQ(queue.MessagesAfter(c.position), c.after) << c.position;

  queue.Take(150);
  EXPECT_EQ(queue.Taken(), 150u);
  EXPECT_EQ(queue.Size(), 160u);
  EXPECT_EQ(queue.MessagesAfter(100), 2u) << "taken messages are still counted until long after";
  Append(queue, 100, true);  // ends at 410: positions go on where the stream stands
  EXPECT_EQ(queue.MessagesAfter(310), 1u);
  queue.Take(1000);
  EXPECT_EQ(queue.Size(), 0u);
  EXPECT_EQ(queue.MessagesAfter(0), 4u);
}

// Taking from the front keeps the rest in order however the buffer is compacted, and forgets message ends taken
// long ago.
TEST(OutputQueue, KeepsOrderAcrossCompactionAndForgetsOldMessageEnds) {
  OutputQueue queue;
  std::uint64_t appended = 0;
  std::uint8_t next = 0;
  for (int round = 0; round < 200; ++round) {
    for (int i = 0; i < 1000; ++i) queue.Buffer().push_back(next++);
    queue.EndMessage();
    appended += 1000;
    const std::uint8_t first = queue.Pending()[0];
    queue.Take(900);
    EXPECT_EQ(queue.Pending()[0], static_cast<std::uint8_t>(first + 900));
  }
  EXPECT_EQ(queue.Taken(), 200u * 900);
  EXPECT_EQ(queue.Size(), appended - queue.Taken());
  queue.Take(queue.Size() + OutputQueue::kRememberedAfterTaking);
  Append(queue, OutputQueue::kRememberedAfterTaking, false);
  queue.Take(OutputQueue::kRememberedAfterTaking);
  EXPECT_EQ(queue.MessagesAfter(0), 0u);
}

}  // namespace
}  // namespace silc::wire
