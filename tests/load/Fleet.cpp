// SPDX-License-Identifier: Apache-2.0
#include "tests/load/Fleet.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

#ifndef KSS_HOST_PATH
#error "KSS_HOST_PATH must name the reference host"
#endif
#ifndef KSS_MODULE_PATH
#error "KSS_MODULE_PATH must name the plug-in"
#endif

namespace Kestrova::load {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
constexpr const char* kChannel = "load";
constexpr const char* kKeyFiles[] = {"KSS-SILC-Keys.pub", "KSS-SILC-Keys.prv"};

// The number in attribute="..." of the line, or -1.
int Attribute(std::string_view line, std::string_view attribute) {
  std::string key = " " + std::string(attribute) + "=\"";
  auto at = line.find(key);
  if (at == std::string_view::npos) return -1;
  int value = -1;
  const char* begin = line.data() + at + key.size();
  auto [end, ec] = std::from_chars(begin, line.data() + line.size(), value);
  return ec == std::errc() && end < line.data() + line.size() && *end == '"' ? value : -1;
}
}  // namespace

Host::Host(const ChildProcess::Spec& spec) : process_(spec), outPath_(spec.out) {}

void Host::Poll() {
  std::ifstream in(outPath_, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(read_));
  std::string fresh((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  read_ += fresh.size();
  output_ += fresh;
  partial_ += fresh;
  std::size_t start = 0;
  for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1)
    Line(std::string_view(partial_).substr(start, end - start));
  partial_.erase(0, start);
}

void Host::Line(std::string_view line) {
  if (line.find("progress 1.0, running yes") != std::string_view::npos) joined_ = true;
  if (!line.starts_with("chunk ")) return;
  ++chunks_;
  int sender = Attribute(line, "s"), number = Attribute(line, "n");
  std::size_t& seen = bySender_[sender];
  if (orderFault_.empty() && (sender < 0 || number != static_cast<int>(seen) + 1))
    orderFault_ = "after " + std::to_string(seen) + " of sender " + std::to_string(sender) + ": " + std::string(line);
  ++seen;
}

Fleet::Fleet(std::vector<std::string> serverOptions) : server_(std::move(serverOptions)) {
  char pattern[] = "/tmp/kss-load-XXXXXX";
  if (!::mkdtemp(pattern)) return;
  dir_ = pattern;
  if (!server_.Running()) return;
  // One key pair for every host: making one takes a noticeable share of a second.
  Host& keys = Start("keys", {"--timeout", "20"});
  keys.Process().Wait(30s);
  std::string made = dir_ + "/keys-keys";
  if (fs::exists(made + "/" + kKeyFiles[1])) keyDir_ = made;
}

Fleet::~Fleet() {
  for (auto& host : hosts_) host->Process().Stop(5s);
  server_.Stop();
  if (!dir_.empty()) fs::remove_all(dir_);
}

Host& Fleet::Start(const std::string& name, const std::vector<std::string>& options, const std::string& in) {
  std::string keys = dir_ + "/keys-" + name;
  if (!keyDir_.empty()) {
    fs::create_directories(keys);
    fs::permissions(keys, fs::perms::owner_all);
    for (const char* file : kKeyFiles) fs::copy_file(keyDir_ + "/" + file, keys + "/" + file);
  }
  std::vector<std::string> argv = {KSS_HOST_PATH, "--key-dir", keys, "--server",
                                   "127.0.0.1:" + std::to_string(server_.Port()), "--channel", kChannel};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(KSS_MODULE_PATH);
  hosts_.push_back(std::make_unique<Host>(
      ChildProcess::Spec{argv, dir_, in, dir_ + "/" + name + ".out", dir_ + "/" + name + ".err"}));
  return *hosts_.back();
}

Host& Fleet::StartReceiver(const std::string& name, std::size_t count, std::chrono::seconds timeout) {
  return Start(name, {"--subscribe", kChunkKind, "--count", std::to_string(count), "--timeout",
                      std::to_string(timeout.count())});
}

Host& Fleet::StartSender(int sender, std::size_t count, std::size_t bytes, std::chrono::seconds timeout,
                         const std::vector<std::string>& more) {
  std::vector<std::string> options = {"--send", "-", "--timeout", std::to_string(timeout.count())};
  options.insert(options.end(), more.begin(), more.end());
  return Start("sender" + std::to_string(sender), options, ChunkFile(sender, count, bytes));
}

std::string Fleet::ChunkFile(int sender, std::size_t count, std::size_t bytes) const {
  std::string path = dir_ + "/chunks-" + std::to_string(sender);
  std::ofstream out(path, std::ios::binary);
  for (std::size_t n = 1; n <= count; ++n) {
    std::string head = "<chunk id=\"" + std::string(kChunkKind) + "\" s=\"" + std::to_string(sender) + "\" n=\"" +
                       std::to_string(n) + "\">";
    std::size_t fill = bytes > head.size() + 8 ? bytes - head.size() - 8 : 1;
    out << head << std::string(fill, 'x') << "</chunk>\n";
  }
  return path;
}

bool Fleet::WaitAll(std::chrono::milliseconds limit) {
  auto until = Clock::now() + limit;
  for (auto& host : hosts_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (!host->Process().Wait(std::max(left, 0ms))) return false;
  }
  for (auto& host : hosts_) host->Poll();
  return true;
}

long Fleet::HostPeakKb() const {
  long peak = 0;
  for (const auto& host : hosts_) peak = std::max(peak, host->Process().PeakKbAtExit());
  return peak;
}

}  // namespace Kestrova::load
