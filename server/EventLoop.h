// SPDX-License-Identifier: Apache-2.0
// A single-threaded epoll(7) loop: file-descriptor watches and one-shot timers. Descriptors stay registered
// with the kernel between rounds, so a round costs the ready descriptors, not all of them.
#pragma once

#include <poll.h>
#include <sys/epoll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <span>

#include "server/Socket.h"
#include "silc/core/Result.h"

namespace silc::server {

class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;
  // Called with what the descriptor is ready for, in poll(2) flags: POLLIN, POLLOUT, POLLERR, POLLHUP.
  using FdHandler = std::function<void(short revents)>;
  using TimerId = std::uint64_t;

  // A loop on an epoll instance of its own; an error when the system gives none.
  static Result<EventLoop> Create();

  // Calls handler whenever fd is ready for one of events (POLLIN, POLLOUT; errors and hang-ups always). A
  // handler may watch, change or drop any descriptor, its own included. A descriptor is dropped before it is
  // closed. False when the kernel refused to watch fd.
  bool Watch(int fd, short events, FdHandler handler);
  void SetEvents(int fd, short events);
  void Unwatch(int fd);

  TimerId After(Clock::duration delay, std::function<void()> callback);
  void Cancel(TimerId id);

  // Called after every round of timers and ready descriptors, e.g. to write what the round queued.
  void AfterEachRound(std::function<void()> hook) { afterRound_ = std::move(hook); }

  // Runs until Stop(); returns at once when nothing is watched and no timer is pending.
  void Run();
  void Stop() { running_ = false; }

 private:
  explicit EventLoop(Fd epoll) : epoll_(std::move(epoll)) {}

  struct Watch_ {
    short events;
    std::uint32_t generation;  // tells a watch from an earlier one on the same descriptor number
    FdHandler handler;
  };
  struct Timer {
    Clock::time_point when;
    std::function<void()> callback;
  };

  bool Register(int op, int fd, const Watch_& watch);
  int NextTimeoutMs() const;
  void RunDueTimers();
  void Dispatch(std::span<const epoll_event> ready);

  Fd epoll_;
  std::map<int, Watch_> watches_;
  std::map<TimerId, Timer> timers_;
  std::multimap<Clock::time_point, TimerId> timerOrder_;
  std::uint32_t nextGeneration_ = 1;
  TimerId nextTimer_ = 1;
  std::function<void()> afterRound_;
  bool running_ = false;
};

}  // namespace silc::server
