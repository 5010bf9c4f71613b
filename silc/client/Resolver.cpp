// SPDX-License-Identifier: Apache-2.0
#include "silc/client/Resolver.h"

#include <arpa/inet.h>
#include <ares.h>
#include <netinet/in.h>
#include <poll.h>

#include <cstring>

namespace silc::client {

struct Resolver::State {
  ares_channel channel = nullptr;
  std::uint16_t port = 0;
  Resolver* owner = nullptr;
};

namespace {

void Copy(const sockaddr* from, socklen_t length, SocketAddress& to) {
  std::memcpy(&to.storage, from, length);
  to.length = length;
}

void OnAnswer(void* arg, int status, int /*timeouts*/, ares_addrinfo* result);

}  // namespace

bool ParseNumericAddress(std::string_view host, std::uint16_t port, SocketAddress& out) {
  std::string text(host);
  sockaddr_in v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    Copy(reinterpret_cast<sockaddr*>(&v4), sizeof v4, out);
    return true;
  }
  sockaddr_in6 v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    Copy(reinterpret_cast<sockaddr*>(&v6), sizeof v6, out);
    return true;
  }
  return false;
}

Resolver::Resolver() : state_(std::make_unique<State>()) { state_->owner = this; }

Resolver::~Resolver() {
  // Destroying the channel runs the callback with ARES_EDESTRUCTION; it must not touch this object any more.
  state_->owner = nullptr;
  if (state_->channel != nullptr) ares_destroy(state_->channel);
}

Result<std::unique_ptr<Resolver>> Resolver::Start(std::string_view host, std::uint16_t port) {
  std::unique_ptr<Resolver> resolver(new Resolver());
  SocketAddress numeric;
  if (ParseNumericAddress(host, port, numeric)) {
    resolver->answer_ = std::vector<SocketAddress>{numeric};
    resolver->done_ = true;
    return resolver;
  }
  if (ares_init(&resolver->state_->channel) != ARES_SUCCESS) return Error{"cannot start the name resolver"};
  resolver->state_->port = port;
  ares_addrinfo_hints hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  std::string name(host);
  ares_getaddrinfo(resolver->state_->channel, name.c_str(), nullptr, &hints, OnAnswer, resolver->state_.get());
  return resolver;
}

bool Resolver::Step() {
  if (done_) return true;
  ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
  int mask = ares_getsock(state_->channel, sockets, ARES_GETSOCK_MAXNUM);
  pollfd fds[ARES_GETSOCK_MAXNUM];
  nfds_t count = 0;
  for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
    short events = 0;
    if (ARES_GETSOCK_READABLE(mask, i)) events |= POLLIN;
    if (ARES_GETSOCK_WRITABLE(mask, i)) events |= POLLOUT;
    if (events != 0) fds[count++] = pollfd{sockets[i], events, 0};
  }
  if (count > 0) ::poll(fds, count, 0);
  for (nfds_t i = 0; i < count && !done_; ++i) {
    bool readable = (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
    bool writable = (fds[i].revents & POLLOUT) != 0;
    if (readable || writable)
      ares_process_fd(state_->channel, readable ? fds[i].fd : ARES_SOCKET_BAD, writable ? fds[i].fd : ARES_SOCKET_BAD);
  }
  // Lets c-ares retry or give up on queries whose time has run out.
  if (!done_) ares_process_fd(state_->channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
  return done_;
}

namespace {

void OnAnswer(void* arg, int status, int /*timeouts*/, ares_addrinfo* result) {
  auto* state = static_cast<Resolver::State*>(arg);
  Resolver* owner = state->owner;
  if (owner == nullptr) {
    if (result != nullptr) ares_freeaddrinfo(result);
    return;
  }
  std::vector<SocketAddress> addresses;
  if (status == ARES_SUCCESS && result != nullptr) {
    for (ares_addrinfo_node* node = result->nodes; node != nullptr; node = node->ai_next) {
      if (node->ai_family != AF_INET && node->ai_family != AF_INET6) continue;
      SocketAddress address;
      Copy(node->ai_addr, node->ai_addrlen, address);
      auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
      if (node->ai_family == AF_INET) v4->sin_port = htons(state->port);
      else v6->sin6_port = htons(state->port);
      addresses.push_back(address);
    }
  }
  if (result != nullptr) ares_freeaddrinfo(result);
  owner->Finish(addresses.empty() ? Result<std::vector<SocketAddress>>(
                                        Error{std::string("name look-up failed: ") + ares_strerror(status)})
                                  : Result<std::vector<SocketAddress>>(std::move(addresses)));
}

}  // namespace

void Resolver::Finish(Result<std::vector<SocketAddress>> answer) {
  answer_ = std::move(answer);
  done_ = true;
}

}  // namespace silc::client
