// SPDX-License-Identifier: Apache-2.0
#include "server/EventLoop.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace silc::server {
namespace {

// The epoll flags a watch asks for and reports are poll(2)'s, bit for bit.
static_assert(EPOLLIN == POLLIN && EPOLLOUT == POLLOUT && EPOLLERR == POLLERR && EPOLLHUP == POLLHUP);
constexpr std::uint32_t kReported = EPOLLIN | EPOLLOUT | EPOLLERR | EPOLLHUP;
constexpr int kReadyPerRound = 64;

}  // namespace

Result<EventLoop> EventLoop::Create() {
  Fd epoll(::epoll_create1(EPOLL_CLOEXEC));
  if (epoll.Get() < 0) return Error{std::string("cannot create an epoll instance: ") + std::strerror(errno)};
  return EventLoop(std::move(epoll));
}

// The event's data carries the descriptor and the generation of its watch.
bool EventLoop::Register(int op, int fd, const Watch_& watch) {
  epoll_event event{};
  event.events = static_cast<std::uint16_t>(watch.events) & kReported;
  event.data.u64 = (static_cast<std::uint64_t>(watch.generation) << 32) | static_cast<std::uint32_t>(fd);
  return ::epoll_ctl(epoll_.Get(), op, fd, &event) == 0;
}

bool EventLoop::Watch(int fd, short events, FdHandler handler) {
  const bool known = watches_.contains(fd);
  Watch_ watch{events, nextGeneration_++, std::move(handler)};
  // A descriptor watched again is changed in place; one the kernel no longer holds is added anew.
  if (!(known && Register(EPOLL_CTL_MOD, fd, watch)) && !Register(EPOLL_CTL_ADD, fd, watch)) {
    Unwatch(fd);
    return false;
  }
  watches_[fd] = std::move(watch);
  return true;
}

void EventLoop::SetEvents(int fd, short events) {
  auto it = watches_.find(fd);
  if (it == watches_.end() || it->second.events == events) return;
  it->second.events = events;
  Register(EPOLL_CTL_MOD, fd, it->second);
}

void EventLoop::Unwatch(int fd) {
  if (watches_.erase(fd) != 0) ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, fd, nullptr);
}

EventLoop::TimerId EventLoop::After(Clock::duration delay, std::function<void()> callback) {
  TimerId id = nextTimer_++;
  Clock::time_point when = Clock::now() + delay;
  timers_[id] = Timer{when, std::move(callback)};
  timerOrder_.emplace(when, id);
  return id;
}

void EventLoop::Cancel(TimerId id) { timers_.erase(id); }

int EventLoop::NextTimeoutMs() const {
  for (const auto& [when, id] : timerOrder_) {
    if (!timers_.contains(id)) continue;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 60000));
  }
  return -1;
}

void EventLoop::RunDueTimers() {
  Clock::time_point now = Clock::now();
  while (!timerOrder_.empty() && timerOrder_.begin()->first <= now) {
    TimerId id = timerOrder_.begin()->second;
    timerOrder_.erase(timerOrder_.begin());
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;
    std::function<void()> callback = std::move(it->second.callback);
    timers_.erase(it);
    callback();
  }
}

void EventLoop::Dispatch(std::span<const epoll_event> ready) {
  for (const epoll_event& event : ready) {
    if (!running_) return;
    const int fd = static_cast<int>(event.data.u64 & 0xFFFFFFFFu);
    auto it = watches_.find(fd);
    // Skip descriptors dropped (or closed and reused) by an earlier handler in this round.
    if (it == watches_.end() || it->second.generation != static_cast<std::uint32_t>(event.data.u64 >> 32)) continue;
    FdHandler handler = it->second.handler;
    handler(static_cast<short>(event.events & kReported));
  }
}

void EventLoop::Run() {
  running_ = true;
  epoll_event ready[kReadyPerRound];
  while (running_ && (!watches_.empty() || !timers_.empty())) {
    const int n = ::epoll_wait(epoll_.Get(), ready, kReadyPerRound, NextTimeoutMs());
    if (n < 0 && errno != EINTR) break;
    RunDueTimers();
    if (n > 0) Dispatch(std::span<const epoll_event>(ready, static_cast<std::size_t>(n)));
    if (afterRound_) afterRound_();
  }
  running_ = false;
}

}  // namespace silc::server
