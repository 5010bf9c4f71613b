// SPDX-License-Identifier: Apache-2.0
#include "server/Log.h"

#include <cstdio>
#include <ctime>

namespace silc::server {

void Log::Info(std::string_view peer, std::string_view text) const {
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  std::tm utc{};
  gmtime_r(&now.tv_sec, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  std::fprintf(stderr, "%s.%03ldZ %.*s: %.*s\n", stamp, now.tv_nsec / 1000000, static_cast<int>(peer.size()),
               peer.data(), static_cast<int>(text.size()), text.data());
}

}  // namespace silc::server
