// A single-threaded poll(2) loop: file-descriptor watches and one-shot timers.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace silc::server {

class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;
  using FdHandler = std::function<void(short revents)>;
  using TimerId = std::uint64_t;

  // Calls handler with the poll revents whenever fd is ready for one of events. A handler may watch,
  // change or drop any descriptor, its own included.
  void Watch(int fd, short events, FdHandler handler);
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
  struct Watch_ {
    short events;
    std::uint64_t generation;
    FdHandler handler;
  };
  struct Timer {
    Clock::time_point when;
    std::function<void()> callback;
  };

  int NextTimeoutMs() const;
  void RunDueTimers();
  void Dispatch(const std::vector<pollfd>& ready, const std::vector<std::uint64_t>& generations);

  std::map<int, Watch_> watches_;
  std::map<TimerId, Timer> timers_;
  std::multimap<Clock::time_point, TimerId> timerOrder_;
  std::uint64_t nextGeneration_ = 1;
  TimerId nextTimer_ = 1;
  std::function<void()> afterRound_;
  bool running_ = false;
};

}  // namespace silc::server
