// SPDX-License-Identifier: Apache-2.0
// The descriptors the server may hold, one per connection beside a few of its own: the soft limit
// (RLIMIT_NOFILE) is raised to the hard limit at start, and --max-connections is capped to what that leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/Options.h"

namespace silc::server {

// Descriptors the server keeps for itself: standard streams, listening sockets, epoll, signals, and the files
// it opens for a moment (keys, settings, the ready file), with room for one more connection to be told it is
// full.
constexpr std::uint64_t kOwnDescriptors = 16;

// Raises the soft limit to the hard one; the soft limit it ends with.
std::uint64_t RaiseDescriptorLimit();

// options with max-connections cut to what descriptorLimit leaves room for; warning says so when it was cut,
// and is empty otherwise.
Options CapConnections(Options options, std::uint64_t descriptorLimit, std::string& warning);

}  // namespace silc::server
