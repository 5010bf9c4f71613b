#include "common/KUID.h"

#include <cstdio>
#include <cstring>

namespace Kestrova {

bool operator==(const KUID& a, const KUID& b) { return std::memcmp(&a, &b, sizeof(KUID)) == 0; }

bool operator<(const KUID& a, const KUID& b) { return std::memcmp(&a, &b, sizeof(KUID)) < 0; }

std::string ToText(const KUID& id) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.data1,
                unsigned{id.data2}, unsigned{id.data3}, id.data4[0], id.data4[1], id.data4[2], id.data4[3],
                id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
  return text;
}

long ParseKUID(const char* text, KUID& out) {
  if (text == nullptr || !KUID::FromBracedText(text, out)) return KUID_E_INVALID;
  return KUID_OK;
}

}  // namespace Kestrova
