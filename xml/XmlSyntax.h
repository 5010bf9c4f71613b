// SPDX-License-Identifier: Apache-2.0
// How the engine classifies what it reads: white space, names, letters in any case, and the kind of markup that
// begins at a '<'. Each test gives the answer of the C library call the engine makes, so that it also agrees
// under the host's locale. The readers ask these per character, so they are inline.
#pragma once

#include <cctype>
#include <cstddef>
#include <string_view>

namespace Kestrova {

inline bool IsAsciiLetter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

inline bool IsXmlSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The first character of an element name: a letter, '_', or any byte from 127 up.
inline bool StartsXmlName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return IsAsciiLetter(c) || byte >= 127 || c == '_' || std::isalpha(byte) != 0;
}

// A later character of a name: also digits, '-', '.' and ':'.
inline bool ContinuesXmlName(char c) {
  return StartsXmlName(c) || c == '-' || c == '.' || c == ':' || std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Whether `text` begins with `prefix`, letters compared in any case.
inline bool StartsWithAnyCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// The position of the first character at or after `pos` that the parser does not skip as white space; reading
// UTF-8 it also skips byte order marks and the two other three-byte sequences the engine takes for them.
inline std::size_t SkipXmlSpace(std::string_view text, std::size_t pos, bool utf8) {
  while (pos < text.size()) {
    const std::string_view mark = text.substr(pos, 3);
    if (utf8 && (mark == "\xEF\xBB\xBF" || mark == "\xEF\xBF\xBE" || mark == "\xEF\xBF\xBF")) {
      pos += 3;
    } else if (IsXmlSpace(text[pos])) {
      ++pos;
    } else {
      break;
    }
  }
  return pos;
}

inline constexpr std::string_view kCharacterDataOpening = "<![CDATA[";

enum class XmlMarkup { kDeclaration, kComment, kCharacterData, kUnknown, kElement };

// What the engine takes the markup that begins `text` (at its '<') for. It tries "<?xml" in any case, "<!--",
// "<![CDATA[" and "<!" in turn before it looks for a name; the character after '<' tells at once which of them
// can match ('?' and '!' have no other case). Both of its readers decide so, the stream reader on the tag it has
// collected up to the first '>', the parser on the rest of the text: the answer is the same.
inline XmlMarkup IdentifyMarkup(std::string_view text) {
  const char second = text.size() > 1 ? text[1] : '\0';
  if (second == '?') return StartsWithAnyCase(text, "<?xml") ? XmlMarkup::kDeclaration : XmlMarkup::kUnknown;
  if (second == '!') {
    if (text.starts_with("<!--")) return XmlMarkup::kComment;
    return text.starts_with(kCharacterDataOpening) ? XmlMarkup::kCharacterData : XmlMarkup::kUnknown;
  }
  return StartsXmlName(second) ? XmlMarkup::kElement : XmlMarkup::kUnknown;
}

}  // namespace Kestrova
