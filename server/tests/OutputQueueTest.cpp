#include "server/OutputQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "silc/wire/PacketReader.h"

namespace silc::server {
namespace {

class OutputQueueTest : public ::testing::Test {
 protected:
  void Append(const std::string& text) {
    ASSERT_TRUE(queue.Append(sender, wire::OutgoingPacket{wire::PacketType::Notify, 0, {}, {}, AsBytes(text)}));
  }
  // Takes n bytes (all when n is larger) as a socket would.
  void Write(std::size_t n) {
    ByteView pending = queue.Pending();
    n = std::min(n, pending.size());
    written.insert(written.end(), pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
    queue.Consume(n);
  }
  // The packet texts in what was written, in order; fails on a byte that does not belong to a whole packet.
  std::vector<std::string> WrittenPackets() {
    wire::PacketReader reader;
    std::vector<std::string> texts;
    for (std::size_t at = 0; at < written.size(); at += 4096) {
      EXPECT_TRUE(reader.Feed(ByteView(written).subspan(at, std::min<std::size_t>(4096, written.size() - at))));
      for (;;) {
        auto next = reader.Next();
        EXPECT_TRUE(next) << (next ? "" : next.ErrorText());
        if (!next || !next->has_value()) break;
        texts.emplace_back(AsText((*next)->data));
      }
    }
    EXPECT_EQ(reader.Buffered(), 0u) << "bytes left over that are no whole packet";
    return texts;
  }

  wire::PacketSender sender;
  OutputQueue queue;
  Bytes written;
};

TEST_F(OutputQueueTest, WritesMoveNothingAndTheStreamHoldsEveryPacketOnceInOrder) {
  std::vector<std::string> expected;
  const std::size_t pieces[] = {1, 7, 300, 4096, 65536};
  for (int i = 0; i < 3000; ++i) {
    expected.push_back("packet " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'x'));
    Append(expected.back());
    if (i % 3 != 0) continue;
    const std::uint8_t* front = queue.Pending().data();
    std::size_t before = queue.Size(), piece = std::min(pieces[i % 5], before - 1);
    Write(piece);
    EXPECT_EQ(queue.Pending().data(), front + piece) << "a write moved the queue";
    EXPECT_EQ(queue.Size(), before - piece);
  }
  Write(queue.Size());
  EXPECT_EQ(queue.Size(), 0u);
  EXPECT_EQ(WrittenPackets(), expected);
}

}  // namespace
}  // namespace silc::server
