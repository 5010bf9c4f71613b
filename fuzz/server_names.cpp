// Nickname and channel-name preparation of the local server, on names as clients send them. A prepared name
// must prepare to itself again: lookups compare prepared forms.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/NamePrep.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (auto prepare : {&silc::server::PrepareIdentifier, &silc::server::PrepareChannelName}) {
    auto once = prepare(text);
    if (!once) continue;
    auto twice = prepare(*once);
    if (!twice || *twice != *once) std::abort();
  }
  return 0;
}
