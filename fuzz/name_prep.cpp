// SPDX-License-Identifier: Apache-2.0
// Nickname and channel-name preparation as servers apply it to names clients send. A prepared name
// must prepare to itself again: lookups compare prepared forms.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "silc/wire/NamePrep.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (auto prepare : {&silc::wire::PrepareIdentifier, &silc::wire::PrepareChannelName}) {
    auto once = prepare(text);
    if (!once) continue;
    auto twice = prepare(*once);
    if (!twice || *twice != *once) std::abort();
  }
  return 0;
}
