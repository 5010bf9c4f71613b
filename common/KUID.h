// SPDX-License-Identifier: Apache-2.0
// The 16-byte interface and object identifier, in the platform GUID layout.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace Kestrova {

struct KUID {
  std::uint32_t data1;  // stored little-endian, like every field on the platforms we run on
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];

  // Builds a KUID from its 38-character braced text at compile time, for the identifiers declared
  // beside the interfaces. A malformed literal fails to compile.
  static consteval KUID FromText(const char (&text)[39]) {
    KUID id{};
    if (!FromBracedText(text, id)) throw "malformed KUID literal";
    return id;
  }

  // Reads exactly the braced form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (digits of either case, nothing
  // after the closing brace) into `out`. On failure `out` is left as it was.
  static constexpr bool FromBracedText(const char* text, KUID& out) {
    constexpr int kLength = 38;
    for (int i = 0; i < kLength; ++i) {
      if (text[i] == '\0') return false;
    }
    if (text[kLength] != '\0' || text[0] != '{' || text[kLength - 1] != '}') return false;
    if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return false;
    std::uint32_t groups[3] = {};
    std::uint8_t bytes[8] = {};
    const bool ok = Hex(text + 1, 8, groups[0]) && Hex(text + 10, 4, groups[1]) && Hex(text + 15, 4, groups[2]) &&
                    HexBytes(text + 20, 2, bytes) && HexBytes(text + 25, 6, bytes + 2);
    if (!ok) return false;
    out.data1 = groups[0];
    out.data2 = static_cast<std::uint16_t>(groups[1]);
    out.data3 = static_cast<std::uint16_t>(groups[2]);
    for (int i = 0; i < 8; ++i) out.data4[i] = bytes[i];
    return true;
  }

 private:
  static constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }
  static constexpr bool Hex(const char* text, int digits, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0) return false;
      value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return true;
  }
  static constexpr bool HexBytes(const char* text, int count, std::uint8_t* bytes) {
    for (int i = 0; i < count; ++i) {
      std::uint32_t v = 0;
      if (!Hex(text + 2 * i, 2, v)) return false;
      bytes[i] = static_cast<std::uint8_t>(v);
    }
    return true;
  }
};

static_assert(sizeof(KUID) == 16, "KUID must keep the 16-byte GUID layout");

// All 16 bytes equal.
inline bool operator==(const KUID& a, const KUID& b) { return std::memcmp(&a, &b, sizeof(KUID)) == 0; }
// Unsigned byte-wise comparison of the stored bytes (data1's least significant byte first); this is not
// the order of the text forms.
inline bool operator<(const KUID& a, const KUID& b) { return std::memcmp(&a, &b, sizeof(KUID)) < 0; }

// The 38-character braced upper-case text form, e.g. {9A998734-9DD7-48D0-AF93-DF84B70AEF3E}.
inline std::string ToText(const KUID& id) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.data1,
                unsigned{id.data2}, unsigned{id.data3}, id.data4[0], id.data4[1], id.data4[2], id.data4[3],
                id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
  return text;
}

// Status values of ParseKUID, in the manner of the platform's string-to-GUID routine.
constexpr long KUID_OK = 0;
constexpr long KUID_E_INVALID = static_cast<long>(0x800401F3L);  // CO_E_CLASSSTRING

// Parses the braced text form (digits of either case) into `out`. Any other text, including a null text, a
// missing brace, a wrong group length or trailing characters, yields KUID_E_INVALID and leaves `out` as it was.
inline long ParseKUID(const char* text, KUID& out) {
  if (text == nullptr || !KUID::FromBracedText(text, out)) return KUID_E_INVALID;
  return KUID_OK;
}

}  // namespace Kestrova
