// SPDX-License-Identifier: Apache-2.0
// The SILC server a component bench meets on: the one given with --server, or the local server started here on a
// free loopback port (and stopped by its PID when `local` goes); and a transfer object's join to a channel there.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "DataTransfer_SILC/tests/FakeHost.h"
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

// Starts the bring-up of `transfer` on `channel` of `server`, with its key pair in the directory `keys`, then steps
// it every millisecond until it has joined; false when it has not after 30 s.
inline bool Join(SilcDataTransfer& transfer, const std::string& server, const std::string& channel,
                 const std::string& keys) {
  std::filesystem::create_directories(keys);
  transfer.server = server;
  transfer.channelName = channel;
  fakehost::OfferKeyDirectory(keys.c_str());
  transfer.RunStep();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (transfer.progress != 1.0f && std::chrono::steady_clock::now() < deadline) {
    transfer.RunStep();
    usleep(1000);
  }
  return transfer.progress == 1.0f;
}

}  // namespace Kestrova::bench
