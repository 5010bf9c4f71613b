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
#include "server/Admission.h"
#include "server/DescriptorLimit.h"
#include "server/Server.h"
#include "server/ServerKey.h"
#include "server/ServiceManager.h"

namespace {

using namespace silc::server;
using silc::Result;

// SIGTERM and SIGINT (shut down) and SIGHUP (read the settings again) arrive through a descriptor the event loop
// watches.
int BlockHandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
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
int StartupFailed(const Log& log, const std::string& text) {
  log.ProgramError(text);
  return 1;
}

// Who may connect, with a warning line for each thing about it that the operator should fix.
Result<std::shared_ptr<const Admission>> LoadAdmission(const Options& options, const Log& log, const char* when) {
  auto loaded = Admission::Load(options);
  if (!loaded) return loaded.TakeError();
  for (const std::string& warning : loaded->warnings) log.Warning(when, "warning: " + warning);
  return loaded->admission;
}

// The settings as the descriptor limit allows them, with a warning line when it caps the connections.
Options WithinDescriptorLimit(const Options& options, std::uint64_t descriptorLimit, const Log& log, const char* when) {
  std::string warning;
  Options capped = CapConnections(options, descriptorLimit, warning);
  if (!warning.empty()) log.Warning(when, "warning: " + warning);
  return capped;
}

// The command line (and the file it names) read again: what can change while the server runs is taken, the rest
// is said to need a restart. Settings that do not parse or cannot be used change nothing.
void Reload(Server& server, const Log& log, const std::vector<std::string>& args, const std::string& status,
            std::uint64_t descriptorLimit) {
  service::Reloading();
  std::string failure;
  if (auto next = ParseOptions(args); !next) failure = next.ErrorText();
  else if (auto admission = LoadAdmission(*next, log, "reload"); !admission) failure = admission.ErrorText();
  else server.Reconfigure(WithinDescriptorLimit(*next, descriptorLimit, log, "reload"), std::move(*admission));
  if (!failure.empty()) log.Error("reload", failure + "; the settings stay as they were");
  service::Ready(status);
}

int Serve(const std::vector<std::string>& args, const Options& given) {
  Log log(given.verbose, Log::StandardErrorIsJournal());
  const std::uint64_t descriptorLimit = RaiseDescriptorLimit();
  const Options options = WithinDescriptorLimit(given, descriptorLimit, log, "startup");
  std::string name = options.serverName;
  auto key = LoadOrCreateServerKey(options.publicKeyFile, options.privateKeyFile, name.empty() ? "localhost" : name);
  if (!key) return StartupFailed(log, key.ErrorText());
  if (key->notes.created)
    log.Info("startup", "created the key pair " + options.publicKeyFile + ", " + options.privateKeyFile);
  if (!key->notes.warning.empty()) log.Warning("startup", "warning: " + key->notes.warning);
  auto admission = LoadAdmission(options, log, "startup");
  if (!admission) return StartupFailed(log, admission.ErrorText());
  std::cout << "public key fingerprint " << silc::keys::FingerprintText(key->pair.Public().Fingerprint()) << std::endl;

  auto server = Server::Create(options, std::move(key->pair), std::move(*admission), log);
  if (!server) return StartupFailed(log, server.ErrorText());
  const std::string listening = "listening on " + options.address + " port " + std::to_string((*server)->Port());
  silc::server::Fd signals(BlockHandledSignals());
  const bool watched = (*server)->Loop().Watch(signals.Get(), POLLIN, [&](short) {
    signalfd_siginfo info{};
    if (::read(signals.Get(), &info, sizeof info) <= 0) return;
    const int signal = static_cast<int>(info.ssi_signo);
    if (signal == SIGHUP) {
      log.Info("signal", std::string(strsignal(signal)) + ", reading the settings again");
      return Reload(**server, log, args, listening, descriptorLimit);
    }
    log.Info("signal", std::string(strsignal(signal)) + ", shutting down");
    service::Stopping();
    (*server)->Shutdown();
  });
  if (!watched) return StartupFailed(log, "cannot watch the signals (epoll_ctl failed)");
  if (!options.readyFile.empty() && !WriteReadyFile(options.readyFile, (*server)->Port()))
    return StartupFailed(log, "cannot write the ready file " + options.readyFile);
  std::cout << listening << std::endl;
  service::Ready(listening);
  (*server)->Run();
  log.Info("shutdown", "done");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto options = ParseOptions(args);
  if (!options) {
    std::cerr << (Log::StandardErrorIsJournal() ? "<3>" : "")
              << kss::cmdline::UsageErrorLine("silc-local-server", options.ErrorText());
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
  return Serve(args, *options);
}
