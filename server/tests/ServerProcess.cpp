// SPDX-License-Identifier: Apache-2.0
#include "server/tests/ServerProcess.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef SILC_LOCAL_SERVER_PATH
#error "SILC_LOCAL_SERVER_PATH must name the server executable"
#endif

namespace silc::server::testing {

using namespace std::chrono_literals;

ServerProcess::ServerProcess(std::vector<std::string> extra, std::vector<std::string> env) {
  char pattern[] = "/tmp/silc-server-test-XXXXXX";
  if (!::mkdtemp(pattern)) return;
  dir_ = pattern;
  std::string ready = dir_ + "/ready";
  std::vector<std::string> args = {SILC_LOCAL_SERVER_PATH, "--port", "0", "--ready-file", ready};
  args.insert(args.end(), extra.begin(), extra.end());
  process_ = std::make_unique<ChildProcess>(ChildProcess::Spec{args, dir_, "", "", dir_ + "/server.log", env});
  auto until = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < until && process_->Running()) {
    std::ifstream in(ready);
    unsigned port = 0;
    if (in >> port && port > 0) {
      port_ = static_cast<std::uint16_t>(port);
      return;
    }
    process_->Wait(20ms);
  }
  Stop();
}

ServerProcess::~ServerProcess() {
  Stop();
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

int ServerProcess::Stop() {
  if (!process_ || !process_->Running()) return -1;
  return process_->Stop(10s);
}

std::string ServerProcess::Log() const {
  std::ifstream in(dir_ + "/server.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t ServerProcess::LogCount(const std::string& text) const {
  const std::string log = Log();
  std::size_t count = 0;
  for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
  return count;
}

}  // namespace silc::server::testing
