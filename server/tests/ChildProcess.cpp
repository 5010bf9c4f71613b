// SPDX-License-Identifier: Apache-2.0
#include "server/tests/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace silc::server::testing {

namespace {
// Opens path (or /dev/null) onto the descriptor target in the child.
void Redirect(const std::string& path, int target, int flags) {
  int fd = ::open(path.empty() ? "/dev/null" : path.c_str(), flags, 0600);
  if (fd < 0) ::_exit(126);
  ::dup2(fd, target);
  ::close(fd);
}
}  // namespace

ChildProcess::ChildProcess(const Spec& spec) {
  std::vector<std::string> args = spec.argv;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The environment is built before the fork: the child only calls what is safe after one.
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry), name = text.substr(0, text.find('=') + 1);
    const auto replaces = [&](const std::string& set) { return std::string_view(set).starts_with(name); };
    if (std::none_of(spec.env.begin(), spec.env.end(), replaces)) env.emplace_back(text);
  }
  env.insert(env.end(), spec.env.begin(), spec.env.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ != 0) return;
  if (!spec.dir.empty() && ::chdir(spec.dir.c_str()) != 0) ::_exit(127);
  Redirect(spec.in, 0, O_RDONLY);
  Redirect(spec.out, 1, O_WRONLY | O_CREAT | O_TRUNC);
  Redirect(spec.err, 2, O_WRONLY | O_CREAT | O_TRUNC);
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

ChildProcess::~ChildProcess() {
  if (Running()) Stop(std::chrono::seconds(5));
}

void ChildProcess::Signal(int signal) const {
  if (Running()) ::kill(pid_, signal);
}

bool ChildProcess::Reap(int options) {
  if (pid_ <= 0 || status_) return status_.has_value();
  int status = 0;
  rusage usage{};
  if (::wait4(pid_, &status, options, &usage) != pid_) return false;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  peakKbAtExit_ = usage.ru_maxrss;
  return true;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!Reap(WNOHANG)) {
    if (pid_ <= 0 || std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

int ChildProcess::Stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return -1;
  if (!status_) {
    ::kill(pid_, SIGTERM);
    ::kill(pid_, SIGCONT);
  }
  if (auto status = Wait(grace)) return *status;
  ::kill(pid_, SIGKILL);
  Reap(0);
  return -1;
}

namespace {

// CPU time of the process to the nanosecond: the scheduler's run time of each of its threads. /proc/PID/stat
// counts whole clock ticks, too coarse for a short run. Nullopt where the kernel keeps no such figure.
std::optional<double> RunSeconds(pid_t pid) {
  std::error_code error;
  std::filesystem::directory_iterator threads("/proc/" + std::to_string(pid) + "/task", error);
  if (error) return std::nullopt;
  unsigned long long nanoseconds = 0;
  bool any = false;
  for (const auto& thread : threads) {
    std::ifstream schedstat(thread.path() / "schedstat");
    unsigned long long onCpu = 0;
    if (!(schedstat >> onCpu)) continue;
    nanoseconds += onCpu;
    any = true;
  }
  if (!any) return std::nullopt;
  return static_cast<double>(nanoseconds) * 1e-9;
}

// Whole clock ticks of user and system time, where the kernel keeps no run time per thread.
double TickSeconds(const std::string& statLine) {
  std::istringstream fields(statLine.substr(statLine.rfind(')') + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) stime = std::stoul(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace

ProcessUsage ChildProcess::Usage() const {
  ProcessUsage usage;
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  if (line.empty()) return usage;
  const std::optional<double> run = RunSeconds(pid_);
  usage.cpuSeconds = run ? *run : TickSeconds(line);
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) usage.rssKb = std::stol(line.substr(6));
    if (line.starts_with("VmHWM:")) usage.peakKb = std::stol(line.substr(6));
  }
  return usage;
}

}  // namespace silc::server::testing
