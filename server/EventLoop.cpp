#include "server/EventLoop.h"

#include <cerrno>

namespace silc::server {

void EventLoop::Watch(int fd, short events, FdHandler handler) {
  watches_[fd] = Watch_{events, nextGeneration_++, std::move(handler)};
}

void EventLoop::SetEvents(int fd, short events) {
  if (auto it = watches_.find(fd); it != watches_.end()) it->second.events = events;
}

void EventLoop::Unwatch(int fd) { watches_.erase(fd); }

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

void EventLoop::Dispatch(const std::vector<pollfd>& ready, const std::vector<std::uint64_t>& generations) {
  for (std::size_t i = 0; i < ready.size() && running_; ++i) {
    if (ready[i].revents == 0) continue;
    auto it = watches_.find(ready[i].fd);
    // Skip descriptors dropped (or closed and reused) by an earlier handler in this round.
    if (it == watches_.end() || it->second.generation != generations[i]) continue;
    FdHandler handler = it->second.handler;
    handler(ready[i].revents);
  }
}

void EventLoop::Run() {
  running_ = true;
  std::vector<pollfd> fds;
  std::vector<std::uint64_t> generations;
  while (running_ && (!watches_.empty() || !timers_.empty())) {
    fds.clear();
    generations.clear();
    for (const auto& [fd, watch] : watches_) {
      fds.push_back(pollfd{fd, watch.events, 0});
      generations.push_back(watch.generation);
    }
    int n = ::poll(fds.data(), fds.size(), NextTimeoutMs());
    if (n < 0 && errno != EINTR) break;
    RunDueTimers();
    if (n > 0) Dispatch(fds, generations);
    if (afterRound_) afterRound_();
  }
  running_ = false;
}

}  // namespace silc::server
