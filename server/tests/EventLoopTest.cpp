// SPDX-License-Identifier: Apache-2.0
#include "server/EventLoop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace silc::server {
namespace {

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], "x", 1), 1);
  }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
};

// A loop for one test: the system gives an epoll instance to any process that has descriptors left.
EventLoop NewLoop() {
  Result<EventLoop> created = EventLoop::Create();
  if (!created) {
    std::fprintf(stderr, "%s\n", created.ErrorText().c_str());
    std::abort();
  }
  return std::move(*created);
}

TEST(EventLoop, EventOfADroppedDescriptorNeverReachesItsSuccessor) {
  EventLoop loop = NewLoop();
  Pipe first, second;
  std::vector<std::string> calls;
  int reused = -1, writeEnd = -1;
  // Whichever handler runs first closes the other pipe and watches a new one, which may get the same number.
  auto takeOver = [&](Pipe& self, Pipe& other, const char* name) {
    return [&, name](short) {
      calls.push_back(name);
      loop.Unwatch(self.fds[0]);
      loop.Unwatch(other.fds[0]);
      ::close(other.fds[0]);
      other.fds[0] = -1;
      int fresh[2];
      ASSERT_EQ(::pipe(fresh), 0);
      reused = fresh[0];
      writeEnd = fresh[1];
      other.fds[0] = fresh[0];
      // Nothing is ever written to the new pipe, so its handler must not run.
      loop.Watch(fresh[0], POLLIN, [&](short) { calls.push_back("new"); });
    };
  };
  loop.Watch(first.fds[0], POLLIN, takeOver(first, second, "first"));
  loop.Watch(second.fds[0], POLLIN, takeOver(second, first, "second"));
  loop.After(std::chrono::milliseconds(50), [&] { loop.Stop(); });
  loop.Run();
  // One old handler ran; the ready event of the one it dropped did not go to the new watch on that number.
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_GE(reused, 0);
  ::close(writeEnd);
}

// Reading pauses with no events asked for: ready input is not reported until they are set again, but a hang-up
// is reported also while paused.
TEST(EventLoop, PausedDescriptorsReportOnlyHangUps) {
  EventLoop loop = NewLoop();
  Pipe input, hungUp;
  std::vector<std::string> calls;
  loop.Watch(input.fds[0], POLLIN, [&](short revents) {
    calls.push_back(revents & POLLIN ? "input" : "other");
    loop.Unwatch(input.fds[0]);
  });
  loop.SetEvents(input.fds[0], 0);
  loop.Watch(hungUp.fds[0], POLLIN, [&](short revents) {
    calls.push_back(revents & POLLHUP ? "hang-up" : "other");
    loop.Unwatch(hungUp.fds[0]);
  });
  loop.SetEvents(hungUp.fds[0], 0);
  ::close(hungUp.fds[1]);
  hungUp.fds[1] = -1;
  loop.After(std::chrono::milliseconds(30), [&] {
    calls.push_back("resume");
    loop.SetEvents(input.fds[0], POLLIN);
  });
  loop.After(std::chrono::milliseconds(200), [&] { loop.Stop(); });
  loop.Run();
  EXPECT_EQ(calls, (std::vector<std::string>{"hang-up", "resume", "input"}));
}

TEST(EventLoop, TimersFireInOrderAndCancelledOnesNever) {
  EventLoop loop = NewLoop();
  std::vector<int> fired;
  loop.After(std::chrono::milliseconds(30), [&] { fired.push_back(3); });
  loop.After(std::chrono::milliseconds(10), [&] { fired.push_back(1); });
  auto cancelled = loop.After(std::chrono::milliseconds(20), [&] { fired.push_back(2); });
  loop.Cancel(cancelled);
  loop.Run();  // returns when no timer is left
  EXPECT_EQ(fired, (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace silc::server
