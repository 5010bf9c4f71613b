// SPDX-License-Identifier: Apache-2.0
// One run of silc-client: connect, join, send the given lines, wait for messages, report.
#pragma once

#include <cstdio>

#include "silc/cli/Options.h"

namespace silc::cli {

enum ExitStatus : int {
  kDone = 0,
  kNotConnected = 1,
  kUsageError = 2,
  kNotJoined = 3,
  kTooFewMessages = 4,
  kNotAllSent = 5,
};

// Prints received messages and notifications on out, errors on err; returns the exit status.
int RunSession(const Options& options, std::FILE* out, std::FILE* err);

}  // namespace silc::cli
