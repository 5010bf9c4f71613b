// SPDX-License-Identifier: Apache-2.0
#include "server/tests/ServerProcess.h"

#include <csignal>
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

ServerProcess::ServerProcess(std::vector<std::string> extra, std::vector<std::string> env)
    : extra_(std::move(extra)), env_(std::move(env)) {
  char pattern[] = "/tmp/silc-server-test-XXXXXX";
  if (!::mkdtemp(pattern)) return;
  dir_ = pattern;
  Launch(0);
}

void ServerProcess::Launch(std::uint16_t port) {
  const std::string ready = dir_ + "/ready";
  std::filesystem::remove(ready);
  std::vector<std::string> args = {SILC_LOCAL_SERVER_PATH, "--port", std::to_string(port), "--ready-file", ready};
  args.insert(args.end(), extra_.begin(), extra_.end());
  process_ = std::make_unique<ChildProcess>(ChildProcess::Spec{args, dir_, "", "", dir_ + "/server.log", env_});
  auto until = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < until && process_->Running()) {
    std::ifstream in(ready);
    unsigned read = 0;
    if (in >> read && read > 0) {
      port_ = static_cast<std::uint16_t>(read);
      return;
    }
    process_->Wait(20ms);
  }
  Stop();
}

void ServerProcess::Kill() {
  if (!process_ || !process_->Running()) return;
  process_->Signal(SIGKILL);
  process_->Wait(10s);
}

bool ServerProcess::Restart() {
  if (dir_.empty() || port_ == 0) return false;
  Kill();
  Launch(port_);
  return Running();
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
