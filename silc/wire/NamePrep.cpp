// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/NamePrep.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace silc::wire {
namespace {

struct Range {
  char32_t first, last;
};

// Characters removed before folding: soft hyphen, joiners, variation selectors and the like.
constexpr Range kMapToNothing[] = {{0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x1806, 0x1806}, {0x180B, 0x180D},
                                   {0x200B, 0x200D}, {0x2060, 0x2060}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}};

// Spaces, controls, private use, non-characters, surrogates, layout and tag characters, and the symbol
// blocks that SILC names may not contain. Sorted by first.
constexpr Range kProhibited[] = {
    {0x0000, 0x0020}, {0x007F, 0x00A0}, {0x00A2, 0x00A9}, {0x00AC, 0x00AC}, {0x00AE, 0x00B1}, {0x00B4, 0x00B4},
    {0x00B6, 0x00B6}, {0x00B8, 0x00B8}, {0x00D7, 0x00D7}, {0x00F7, 0x00F7}, {0x02C2, 0x02C5}, {0x02D2, 0x02FF},
    {0x0340, 0x0341}, {0x0374, 0x0375}, {0x0384, 0x0385}, {0x03F6, 0x03F6}, {0x0482, 0x0482}, {0x060E, 0x060F},
    {0x06DD, 0x06DD}, {0x06E9, 0x06E9}, {0x06FD, 0x06FE}, {0x070F, 0x070F}, {0x09F2, 0x09F3}, {0x09FA, 0x09FA},
    {0x0AF1, 0x0AF1}, {0x0B70, 0x0B70}, {0x0BF3, 0x0BFA}, {0x0E3F, 0x0E3F}, {0x0F01, 0x0F03}, {0x0F13, 0x0F17},
    {0x0F1A, 0x0F1F}, {0x0F34, 0x0F34}, {0x0F36, 0x0F36}, {0x0F38, 0x0F38}, {0x0FBE, 0x0FC5}, {0x0FC7, 0x0FCF},
    {0x1680, 0x1680}, {0x17DB, 0x17DB}, {0x180E, 0x180E}, {0x1940, 0x1940}, {0x19E0, 0x19FF}, {0x1FBD, 0x1FBD},
    {0x1FBF, 0x1FC1}, {0x1FCD, 0x1FCF}, {0x1FDD, 0x1FDF}, {0x1FED, 0x1FEF}, {0x1FFD, 0x1FFE}, {0x2000, 0x200F},
    {0x2028, 0x202F}, {0x2044, 0x2044}, {0x2052, 0x2052}, {0x205F, 0x2063}, {0x206A, 0x206F}, {0x207A, 0x207C},
    {0x208A, 0x208C}, {0x20A0, 0x20B1}, {0x2100, 0x2BFF}, {0x2E9A, 0x2E9A}, {0x2EF4, 0x2EFF}, {0x2FF0, 0x2FFF},
    {0x3000, 0x3000}, {0x303B, 0x303D}, {0x3040, 0x3040}, {0x3095, 0x3098}, {0x309F, 0x30A0}, {0x30FF, 0x3104},
    {0x312D, 0x3130}, {0x318F, 0x318F}, {0x31B8, 0x31FF}, {0x321D, 0x321F}, {0x3244, 0x325F}, {0x327C, 0x327E},
    {0x32B1, 0x32BF}, {0x32CC, 0x32CF}, {0x32FF, 0x32FF}, {0x3377, 0x337A}, {0x33DE, 0x33DF}, {0x33FF, 0x33FF},
    {0x4DB6, 0x4DFF}, {0x9FA6, 0x9FFF}, {0xA48D, 0xA48F}, {0xA4A2, 0xA4A3}, {0xA4B4, 0xA4B4}, {0xA4C1, 0xA4C1},
    {0xA4C5, 0xA4C5}, {0xA4C7, 0xABFF}, {0xD7A4, 0xF8FF}, {0xFA2E, 0xFAFF}, {0xFDD0, 0xFDEF}, {0xFFE0, 0xFFEE},
    {0xFFF9, 0xFFFF}, {0x10000, 0x1013F}, {0x1D000, 0x1D1FF}, {0x1D300, 0x1D35F}, {0x1D400, 0x1D7FF},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF}, {0xF0000, 0x10FFFF}};

// Case pairs: every code point in [first, last] (stepping by step) folds to itself + delta.
struct Fold {
  char32_t first, last;
  int step, delta;
};
constexpr Fold kFolds[] = {
    {0x0041, 0x005A, 1, 32},  {0x00B5, 0x00B5, 1, 775},   {0x00C0, 0x00D6, 1, 32},   {0x00D8, 0x00DE, 1, 32},
    {0x0100, 0x012E, 2, 1},   {0x0132, 0x0136, 2, 1},     {0x0139, 0x0147, 2, 1},    {0x014A, 0x0176, 2, 1},
    {0x0178, 0x0178, 1, -121}, {0x0179, 0x017D, 2, 1},    {0x017F, 0x017F, 1, -268}, {0x0386, 0x0386, 1, 38},
    {0x0388, 0x038A, 1, 37},  {0x038C, 0x038C, 1, 64},    {0x038E, 0x038F, 1, 63},   {0x0391, 0x03A1, 1, 32},
    {0x03A3, 0x03AB, 1, 32},  {0x03C2, 0x03C2, 1, 1},     {0x0400, 0x040F, 1, 80},   {0x0410, 0x042F, 1, 32},
    {0x0460, 0x0480, 2, 1},   {0x048A, 0x04BE, 2, 1},     {0x04C1, 0x04CD, 2, 1},    {0x04D0, 0x04F8, 2, 1},
    {0x0531, 0x0556, 1, 48},  {0x1E00, 0x1E94, 2, 1},     {0x1EA0, 0x1EF8, 2, 1},    {0xFF21, 0xFF3A, 1, 32},
    {0x10400, 0x10427, 1, 40}};

bool InRanges(const Range* begin, const Range* end, char32_t c) {
  const Range* it = std::upper_bound(begin, end, c, [](char32_t v, const Range& r) { return v < r.first; });
  return it != begin && c <= std::prev(it)->last;
}

void AppendFolded(char32_t c, std::u32string& out) {
  if (c == 0x00DF) {
    out += U"ss";
    return;
  }
  if (c == 0x0130) {
    out += U"i\u0307";
    return;
  }
  for (const Fold& f : kFolds) {
    if (c >= f.first && c <= f.last && (c - f.first) % static_cast<char32_t>(f.step) == 0) {
      out += static_cast<char32_t>(static_cast<int>(c) + f.delta);
      return;
    }
  }
  out += c;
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

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  std::u32string out;
  while (!text.empty()) {
    char32_t c = 0;
    const std::size_t length = DecodeOne(text, c);
    if (length == 0) return std::nullopt;
    out += c;
    text.remove_prefix(length);
  }
  return out;
}

std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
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

std::optional<std::string> Prepare(std::string_view text, std::u32string_view reserved, std::size_t maxBytes) {
  auto decoded = DecodeUtf8(text);
  if (!decoded) return std::nullopt;
  std::u32string folded;
  for (char32_t c : *decoded) {
    if (InRanges(std::begin(kMapToNothing), std::end(kMapToNothing), c)) continue;
    AppendFolded(c, folded);
  }
  for (char32_t c : folded)
    if (IsProhibitedCharacter(c) || reserved.find(c) != std::u32string_view::npos) return std::nullopt;
  std::string out = EncodeUtf8(folded);
  if (out.empty() || out.size() > maxBytes) return std::nullopt;
  return out;
}

}  // namespace

bool IsProhibitedCharacter(char32_t c) {
  if ((c & 0xFFFE) == 0xFFFE) return true;  // the last two code points of every plane
  return InRanges(std::begin(kProhibited), std::end(kProhibited), c);
}

std::string ReplaceProhibitedCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t c = 0;
    const std::size_t length = DecodeOne(text, c);
    if (length == 0 || IsProhibitedCharacter(c)) {
      out += '_';
      text.remove_prefix(length == 0 ? 1 : length);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
}

std::optional<std::string> PrepareIdentifier(std::string_view text) { return Prepare(text, U"!*,?@", 128); }

std::optional<std::string> PrepareChannelName(std::string_view text) {
  return Prepare(text, U"", kMaxChannelNameBytes);
}

}  // namespace silc::wire
