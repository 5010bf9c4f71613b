// SPDX-License-Identifier: Apache-2.0
#include "server/DescriptorLimit.h"

#include <sys/resource.h>

namespace silc::server {

std::uint64_t RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur != limit.rlim_max) {
    rlimit raised{limit.rlim_max, limit.rlim_max};
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : static_cast<std::uint64_t>(limit.rlim_cur);
}

Options CapConnections(Options options, std::uint64_t descriptorLimit, std::string& warning) {
  warning.clear();
  const std::uint64_t room = descriptorLimit > kOwnDescriptors ? descriptorLimit - kOwnDescriptors : 1;
  if (options.maxConnections <= room) return options;
  warning = "max-connections " + std::to_string(options.maxConnections) + " is capped at " + std::to_string(room) +
            ": the descriptor limit (RLIMIT_NOFILE) is " + std::to_string(descriptorLimit) +
            "; raise its hard limit (ulimit -Hn, or LimitNOFILE= in the service unit) to allow more";
  options.maxConnections = static_cast<std::size_t>(room);
  return options;
}

}  // namespace silc::server
