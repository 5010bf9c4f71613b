// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/NamePrep.h"

#include <stringprep.h>

#include <cstdint>
#include <vector>

namespace silc::wire {
namespace {

using Element = Stringprep_table_element;

// ASCII that nicknames and other identifiers may not hold: ! * , ? @ (channel names may).
constexpr Element kReservedInIdentifiers[] = {{0x0021, 0x0021}, {0x002A, 0x002A}, {0x002C, 0x002C},
                                              {0x003F, 0x003F}, {0x0040, 0x0040}, {0, 0}};

// Symbols and symbol-like characters that no name may hold, beyond the standard prohibition tables. Sorted
// ranges of code points, first and last.
constexpr Element kSymbols[] = {
    {0x00A2, 0x00A9}, {0x00AC, 0x00AC}, {0x00AE, 0x00B1}, {0x00B4, 0x00B4}, {0x00B6, 0x00B6}, {0x00B8, 0x00B8},
    {0x00D7, 0x00D7}, {0x00F7, 0x00F7}, {0x02C2, 0x02C5}, {0x02D2, 0x02FF}, {0x0374, 0x0375}, {0x0384, 0x0385},
    {0x03F6, 0x03F6}, {0x0482, 0x0482}, {0x060E, 0x060F}, {0x06E9, 0x06E9}, {0x06FD, 0x06FE}, {0x09F2, 0x09F3},
    {0x09FA, 0x09FA}, {0x0AF1, 0x0AF1}, {0x0B70, 0x0B70}, {0x0BF3, 0x0BFA}, {0x0E3F, 0x0E3F}, {0x0F01, 0x0F03},
    {0x0F13, 0x0F17}, {0x0F1A, 0x0F1F}, {0x0F34, 0x0F34}, {0x0F36, 0x0F36}, {0x0F38, 0x0F38}, {0x0FBE, 0x0FC5},
    {0x0FC7, 0x0FCF}, {0x17DB, 0x17DB}, {0x1940, 0x1940}, {0x19E0, 0x19FF}, {0x1FBD, 0x1FBD}, {0x1FBF, 0x1FC1},
    {0x1FCD, 0x1FCF}, {0x1FDD, 0x1FDF}, {0x1FED, 0x1FEF}, {0x1FFD, 0x1FFE}, {0x2044, 0x2044}, {0x2052, 0x2052},
    {0x207A, 0x207C}, {0x208A, 0x208C}, {0x20A0, 0x20B1}, {0x2100, 0x2BFF}, {0x2E9A, 0x2E9A}, {0x2EF4, 0x2EFF},
    {0x2FF0, 0x2FFF}, {0x303B, 0x303D}, {0x3040, 0x3040}, {0x3095, 0x3098}, {0x309F, 0x30A0}, {0x30FF, 0x3104},
    {0x312D, 0x3130}, {0x318F, 0x318F}, {0x31B8, 0x31FF}, {0x321D, 0x321F}, {0x3244, 0x325F}, {0x327C, 0x327E},
    {0x32B1, 0x32BF}, {0x32CC, 0x32CF}, {0x32FF, 0x32FF}, {0x3377, 0x337A}, {0x33DE, 0x33DF}, {0x33FF, 0x33FF},
    {0x4DB6, 0x4DFF}, {0x9FA6, 0x9FFF}, {0xA48D, 0xA48F}, {0xA4A2, 0xA4A3}, {0xA4B4, 0xA4B4}, {0xA4C1, 0xA4C1},
    {0xA4C5, 0xA4C5}, {0xA4C7, 0xABFF}, {0xD7A4, 0xD7FF}, {0xFA2E, 0xFAFF}, {0xFFE0, 0xFFEE}, {0xFFFC, 0xFFFC},
    {0x10000, 0x1013F}, {0x1D000, 0x1D1FF}, {0x1D300, 0x1D35F}, {0x1D400, 0x1D7FF}, {0xE0100, 0xE01EF}, {0, 0}};

// Elements of a table up to its terminating all-zero element; the library searches tables by this size.
std::size_t CountElements(const Element* table) {
  std::size_t n = 0;
  while (table[n].start != 0 || table[n].end != 0) ++n;
  return n;
}

Stringprep_profile Step(Stringprep_profile_steps operation, const Element* table) {
  return {operation, Stringprep_profile_flags(0), table, table != nullptr ? CountElements(table) : 0};
}

// The SILC profiles: mapped to nothing and case-folded for NFKC (RFC 3454 B.1, B.2), NFKC, then refused when
// they hold a character of the prohibition tables (C.1.1 to C.9), a symbol, a reserved character (identifiers
// only) or a code point unassigned in Unicode 3.2 (A.1). No bidirectional check.
std::vector<Stringprep_profile> MakeProfile(bool identifier) {
  std::vector<Stringprep_profile> steps = {
      Step(STRINGPREP_MAP_TABLE, stringprep_rfc3454_B_1), Step(STRINGPREP_MAP_TABLE, stringprep_rfc3454_B_2),
      Step(STRINGPREP_NFKC, nullptr)};
  for (const Element* table : {stringprep_rfc3454_C_1_1, stringprep_rfc3454_C_1_2, stringprep_rfc3454_C_2_1,
                               stringprep_rfc3454_C_2_2, stringprep_rfc3454_C_3, stringprep_rfc3454_C_4,
                               stringprep_rfc3454_C_5, stringprep_rfc3454_C_6, stringprep_rfc3454_C_7,
                               stringprep_rfc3454_C_8, stringprep_rfc3454_C_9, kSymbols}) {
    steps.push_back(Step(STRINGPREP_PROHIBIT_TABLE, table));
  }
  if (identifier) steps.push_back(Step(STRINGPREP_PROHIBIT_TABLE, kReservedInIdentifiers));
  steps.push_back(Step(STRINGPREP_UNASSIGNED_TABLE, stringprep_rfc3454_A_1));
  steps.push_back({});  // the library's end of the profile
  return steps;
}

const Stringprep_profile* IdentifierProfile() {
  static const std::vector<Stringprep_profile> profile = MakeProfile(true);
  return profile.data();
}

const Stringprep_profile* ChannelNameProfile() {
  static const std::vector<Stringprep_profile> profile = MakeProfile(false);
  return profile.data();
}

// Reads one well-formed UTF-8 sequence at the start of `text` (shortest form, no surrogates, at most
// U+10FFFF). Its length, or 0 when the first byte does not begin one.
std::size_t DecodeOne(std::string_view text, char32_t& codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  const std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || length > text.size()) return 0;
  codePoint = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    codePoint = codePoint << 6 | (byte(i) & 0x3F);
  }
  const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (overlong || surrogate || codePoint > 0x10FFFF) return 0;
  return length;
}

std::optional<std::vector<std::uint32_t>> DecodeUtf8(std::string_view text) {
  std::vector<std::uint32_t> out;
  while (!text.empty()) {
    char32_t c = 0;
    const std::size_t length = DecodeOne(text, c);
    if (length == 0) return std::nullopt;
    out.push_back(c);
    text.remove_prefix(length);
  }
  return out;
}

std::string EncodeUtf8(const std::vector<std::uint32_t>& text) {
  std::string out;
  for (std::uint32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// `text` through the profile, as UTF-8; nullopt when the profile refuses it. Deployed servers prepare a name
// in a buffer of twice its length, a terminating NUL included, and refuse one whose prepared form does not fit
// (a lone compatibility character that spells out as a word); such names are refused here too, so that a name
// means one thing on every server.
std::optional<std::string> Stringprep(const std::vector<std::uint32_t>& text, std::size_t inputBytes,
                                      const Stringprep_profile* profile) {
  // Room for what the mapping and NFKC add, doubled while the library finds it short; each pass starts over
  // from the input, since a failed pass leaves the buffer half done.
  std::vector<std::uint32_t> buffer;
  std::size_t length = 0;
  int rc = STRINGPREP_TOO_SMALL_BUFFER;
  for (std::size_t room = 4 * text.size() + 16; rc == STRINGPREP_TOO_SMALL_BUFFER; room *= 2) {
    buffer.assign(text.begin(), text.end());
    buffer.resize(room);
    length = text.size();
    rc = stringprep_4i(buffer.data(), &length, buffer.size(), STRINGPREP_NO_UNASSIGNED, profile);
  }
  if (rc != STRINGPREP_OK) return std::nullopt;
  buffer.resize(length);
  std::string out = EncodeUtf8(buffer);
  if (out.size() + 1 > 2 * inputBytes) return std::nullopt;
  return out;
}

std::optional<std::string> Prepare(std::string_view text, const Stringprep_profile* profile, std::size_t maxBytes) {
  auto decoded = DecodeUtf8(text);
  if (!decoded) return std::nullopt;
  auto out = Stringprep(*decoded, text.size(), profile);
  if (!out || out->empty() || out->size() > maxBytes) return std::nullopt;
  return out;
}

}  // namespace

std::string ReplaceProhibitedCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t c = 0;
    const std::size_t length = DecodeOne(text, c);
    if (length == 0 || !Stringprep({c}, length, ChannelNameProfile())) {
      out += '_';
      text.remove_prefix(length == 0 ? 1 : length);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
}

std::optional<std::string> PrepareIdentifier(std::string_view text) {
  return Prepare(text, IdentifierProfile(), kMaxIdentifierBytes);
}

bool SameIdentifier(std::string_view a, std::string_view b) {
  if (a == b) return true;
  auto preparedA = PrepareIdentifier(a), preparedB = PrepareIdentifier(b);
  return preparedA && preparedB && *preparedA == *preparedB;
}

std::optional<std::string> PrepareChannelName(std::string_view text) {
  return Prepare(text, ChannelNameProfile(), kMaxChannelNameBytes);
}

}  // namespace silc::wire
