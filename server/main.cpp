// SPDX-License-Identifier: Apache-2.0
// silc-local-server: see UsageText() in Options.cpp, or run with --help.
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "cmdline/CommandLine.h"
#include "server/Server.h"
#include "server/ServerKey.h"

namespace {

using namespace silc::server;

// SIGTERM and SIGINT arrive through a descriptor the event loop watches.
int BlockShutdownSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  return ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

bool WriteReadyFile(const std::string& path, std::uint16_t port) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << port << "\n";
    if (!out.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// A start-up failure, on standard error with the program's name like a bad command line.
int StartupFailed(const std::string& text) {
  std::cerr << "silc-local-server: " << text << "\n";
  return 1;
}

int Serve(const Options& options) {
  Log log(options.verbose);
  std::string name = options.serverName;
  auto key = LoadOrCreateServerKey(options.publicKeyFile, options.privateKeyFile, name.empty() ? "localhost" : name);
  if (!key) return StartupFailed(key.ErrorText());
  if (key->notes.created)
    log.Info("startup", "created the key pair " + options.publicKeyFile + ", " + options.privateKeyFile);
  if (!key->notes.warning.empty()) log.Info("startup", "warning: " + key->notes.warning);
  std::cout << "public key fingerprint " << silc::keys::FingerprintText(key->pair.Public().Fingerprint()) << std::endl;

  auto server = Server::Create(options, std::move(key->pair), log);
  if (!server) return StartupFailed(server.ErrorText());
  silc::server::Fd signals(BlockShutdownSignals());
  const bool watched = (*server)->Loop().Watch(signals.Get(), POLLIN, [&](short) {
    signalfd_siginfo info{};
    if (::read(signals.Get(), &info, sizeof info) > 0)
      log.Info("signal", std::string(strsignal(static_cast<int>(info.ssi_signo))) + ", shutting down");
    (*server)->Shutdown();
  });
  if (!watched) return StartupFailed("cannot watch the shutdown signals (epoll_ctl failed)");
  if (!options.readyFile.empty() && !WriteReadyFile(options.readyFile, (*server)->Port()))
    return StartupFailed("cannot write the ready file " + options.readyFile);
  std::cout << "listening on " << options.address << " port " << (*server)->Port() << std::endl;
  (*server)->Run();
  log.Info("shutdown", "done");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::cerr << kss::cmdline::UsageErrorLine("silc-local-server", options.ErrorText());
    return 2;
  }
  if (options->help) {
    std::cout << UsageText();
    return 0;
  }
  if (options->version) {
    std::cout << VersionText();
    return 0;
  }
  return Serve(*options);
}
