// SPDX-License-Identifier: Apache-2.0
// Counts the draws of randomness: every one goes through RAND_bytes, and a bench linked with this library has
// its calls redirected here (--wrap=RAND_bytes).
#include <openssl/rand.h>

#include "bench/silc/measure.h"

extern "C" int __real_RAND_bytes(unsigned char* buf, int num);

namespace {
std::uint64_t gRandCalls = 0;
}

extern "C" int __wrap_RAND_bytes(unsigned char* buf, int num) {
  ++gRandCalls;
  return __real_RAND_bytes(buf, num);
}

std::uint64_t silc::bench::RandCalls() { return gRandCalls; }
