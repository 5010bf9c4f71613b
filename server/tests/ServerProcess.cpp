#include "server/tests/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef SILC_LOCAL_SERVER_PATH
#error "SILC_LOCAL_SERVER_PATH must name the server executable"
#endif

namespace silc::server::testing {

namespace {
using namespace std::chrono_literals;

bool WaitForExit(pid_t pid, std::chrono::milliseconds limit, int& status) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}
}  // namespace

ServerProcess::ServerProcess(std::vector<std::string> extra) {
  char pattern[] = "/tmp/silc-server-test-XXXXXX";
  if (!::mkdtemp(pattern)) return;
  dir_ = pattern;
  std::string ready = dir_ + "/ready";
  std::vector<std::string> args = {SILC_LOCAL_SERVER_PATH, "--port", "0", "--ready-file", ready};
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = ::fork();
  if (pid_ == 0) {
    if (::chdir(dir_.c_str()) != 0) ::_exit(127);
    int log = ::open("server.log", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(log, 2);
    ::dup2(devnull, 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  auto until = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(ready);
    unsigned port = 0;
    if (in >> port && port > 0) {
      port_ = static_cast<std::uint16_t>(port);
      return;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) break;
    std::this_thread::sleep_for(20ms);
  }
  Stop();
}

ServerProcess::~ServerProcess() {
  Stop();
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

int ServerProcess::Stop() {
  if (pid_ <= 0) return -1;
  pid_t pid = pid_;
  pid_ = -1;
  int status = 0;
  ::kill(pid, SIGTERM);
  if (!WaitForExit(pid, 10s, status)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ServerProcess::Log() const {
  std::ifstream in(dir_ + "/server.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace silc::server::testing
