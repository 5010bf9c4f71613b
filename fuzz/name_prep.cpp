// SPDX-License-Identifier: Apache-2.0
// Nickname and channel-name preparation as servers apply it to names clients send. A prepared name
// must prepare to itself again: lookups compare prepared forms. And a name a client makes by replacing what
// keeps it from preparing must prepare as a channel name (after a letter, so that it cannot map to nothing).
#include <cstdint>
#include <cstdlib>
#include <string>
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
  // Preparation at most doubles a name, so one of half the longest length cannot come out too long.
  const std::string replaced = "x" + silc::wire::ReplaceProhibitedCharacters(text);
  if (replaced.size() <= silc::wire::kMaxChannelNameBytes / 2 && !silc::wire::PrepareChannelName(replaced))
    std::abort();
  return 0;
}
