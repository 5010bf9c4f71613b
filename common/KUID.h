// The 16-byte interface and object identifier, in the platform GUID layout.
#pragma once

#include <cstdint>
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
    int pos = 1;
    auto hex = [&](int digits) consteval {
      std::uint32_t v = 0;
      for (int i = 0; i < digits; ++i, ++pos) v = v << 4 | HexDigit(text[pos]);
      return v;
    };
    if (text[0] != '{' || text[37] != '}') throw "KUID literal must be braced";
    id.data1 = hex(8);
    Dash(text[pos++]);
    id.data2 = static_cast<std::uint16_t>(hex(4));
    Dash(text[pos++]);
    id.data3 = static_cast<std::uint16_t>(hex(4));
    Dash(text[pos++]);
    id.data4[0] = static_cast<std::uint8_t>(hex(2));
    id.data4[1] = static_cast<std::uint8_t>(hex(2));
    Dash(text[pos++]);
    for (int i = 2; i < 8; ++i) id.data4[i] = static_cast<std::uint8_t>(hex(2));
    return id;
  }

 private:
  static consteval std::uint32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
    throw "KUID literal has a non-hexadecimal digit";
  }
  static consteval void Dash(char c) {
    if (c != '-') throw "KUID literal has a misplaced hyphen";
  }
};

static_assert(sizeof(KUID) == 16, "KUID must keep the 16-byte GUID layout");

// All 16 bytes equal.
bool operator==(const KUID& a, const KUID& b);
// Unsigned byte-wise comparison of the stored bytes (data1's least significant byte first); this is not
// the order of the text forms.
bool operator<(const KUID& a, const KUID& b);

// The 38-character braced upper-case text form, e.g. {9A998734-9DD7-48D0-AF93-DF84B70AEF3E}.
std::string ToText(const KUID& id);

// Status values of ParseKUID, in the manner of the platform's string-to-GUID routine.
constexpr long KUID_OK = 0;
constexpr long KUID_E_INVALID = static_cast<long>(0x800401F3L);  // CO_E_CLASSSTRING

// Parses the braced text form (digits of either case) into `out`. Any other text, including a missing
// brace, a wrong group length or trailing characters, yields KUID_E_INVALID and leaves `out` unusable.
long ParseKUID(const char* text, KUID& out);

}  // namespace Kestrova
