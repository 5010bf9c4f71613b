// SPDX-License-Identifier: Apache-2.0
// Many reference hosts on one channel of a local server, as processes on loopback: started in a fresh
// directory, signalled and stopped by their PIDs, their printed chunks counted as they arrive.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/tests/ChildProcess.h"
#include "server/tests/ServerProcess.h"

namespace Kestrova::load {

using silc::server::testing::ChildProcess;
using silc::server::testing::ServerProcess;

// The chunk kind every host of a fleet sends and subscribes to.
inline constexpr const char* kChunkKind = "{6B535300-0000-4000-8000-00000000004C}";

// One host process and what it printed so far.
class Host {
 public:
  // Starts the host; what it prints is read from spec.out.
  explicit Host(const ChildProcess::Spec& spec);

  ChildProcess& Process() { return process_; }
  // Reads what the host printed since the last call.
  void Poll();
  bool Joined() const { return joined_; }
  std::size_t Chunks() const { return chunks_; }
  // Chunks of each sender, by the s attribute.
  const std::map<int, std::size_t>& ChunksBySender() const { return bySender_; }
  // The first chunk that came twice, out of its sender's order or unnumbered; empty when none did.
  const std::string& OrderFault() const { return orderFault_; }
  const std::string& Output() const { return output_; }

 private:
  void Line(std::string_view line);

  ChildProcess process_;
  std::string outPath_;
  std::size_t read_ = 0;
  std::string output_, partial_;
  bool joined_ = false;
  std::size_t chunks_ = 0;
  std::map<int, std::size_t> bySender_;
  std::string orderFault_;
};

class Fleet {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts the local server (with serverOptions) in a fresh directory.
  explicit Fleet(std::vector<std::string> serverOptions = {});
  ~Fleet();

  bool Ready() const { return server_.Running() && !keyDir_.empty(); }
  ServerProcess& Server() { return server_; }
  const std::string& Dir() const { return dir_; }

  // Starts a host on the fleet's channel with the options given after the common ones; its standard input is
  // the file in when not empty.
  Host& Start(const std::string& name, const std::vector<std::string>& options, const std::string& in = "");
  // A host that subscribes to the fleet's chunks and waits for count of them.
  Host& StartReceiver(const std::string& name, std::size_t count, std::chrono::seconds timeout);
  // A host that sends the chunks of ChunkFile(sender, ...), with more options.
  Host& StartSender(int sender, std::size_t count, std::size_t bytes, std::chrono::seconds timeout,
                    const std::vector<std::string>& more = {});
  const std::vector<std::unique_ptr<Host>>& Hosts() const { return hosts_; }

  // A file of count chunks, one a line, numbered n="1"... from sender s, each about bytes long.
  std::string ChunkFile(int sender, std::size_t count, std::size_t bytes) const;

  // Polls the hosts until done() holds or limit passes; false on time-out.
  template <class Done>
  bool PollUntil(Done done, std::chrono::milliseconds limit) {
    auto until = Clock::now() + limit;
    for (;;) {
      for (auto& host : hosts_) host->Poll();
      if (done()) return true;
      if (Clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Waits for every host to exit; false when some did not within limit.
  bool WaitAll(std::chrono::milliseconds limit);
  // The highest resident set of any host that has exited.
  long HostPeakKb() const;

 private:
  ServerProcess server_;
  std::string dir_, keyDir_;
  std::vector<std::unique_ptr<Host>> hosts_;
};

}  // namespace Kestrova::load
