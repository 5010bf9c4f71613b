// SPDX-License-Identifier: Apache-2.0
// silc-client: connects to a SILC server, joins a channel, sends lines and prints what arrives.
#include <cstdio>

#include "cmdline/CommandLine.h"
#include "silc/cli/Session.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto options = silc::cli::ParseOptions(args);
  if (!options) {
    std::fputs(kss::cmdline::UsageErrorLine("silc-client", options.ErrorText()).c_str(), stderr);
    return silc::cli::kUsageError;
  }
  if (options->help) {
    std::fputs(silc::cli::UsageText().c_str(), stdout);
    return silc::cli::kDone;
  }
  if (options->version) {
    std::fputs(silc::cli::VersionText().c_str(), stdout);
    return silc::cli::kDone;
  }
  return silc::cli::RunSession(*options, stdout, stderr);
}
