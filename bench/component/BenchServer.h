// The SILC server a component bench meets on: the one given with --server, or the local server started here on a
// free loopback port (and stopped by its PID when `local` goes).
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "server/tests/ServerProcess.h"

namespace Kestrova::bench {

// HOST:PORT to connect to; nullopt, said on standard error, when the local server did not start.
inline std::optional<std::string> BenchServer(const std::optional<std::string>& given,
                                              std::unique_ptr<silc::server::testing::ServerProcess>& local) {
  if (given) return given;
  local = std::make_unique<silc::server::testing::ServerProcess>();
  if (!local->Running()) {
    std::fprintf(stderr, "the local server did not start\n");
    return std::nullopt;
  }
  return "127.0.0.1:" + std::to_string(local->Port());
}

}  // namespace Kestrova::bench
