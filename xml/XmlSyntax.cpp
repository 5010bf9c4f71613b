#include "xml/XmlSyntax.h"

#include <cctype>

namespace Kestrova {

namespace {

bool IsMark(std::string_view text, std::size_t pos) {
  const std::string_view at = text.substr(pos, 3);
  return at == "\xEF\xBB\xBF" || at == "\xEF\xBF\xBE" || at == "\xEF\xBF\xBF";
}

}  // namespace

bool IsXmlSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '\n' || c == '\r'; }

bool StartsXmlName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 127 || std::isalpha(byte) != 0 || c == '_';
}

bool ContinuesXmlName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 127 || std::isalnum(byte) != 0 || c == '_' || c == '-' || c == '.' || c == ':';
}

bool StartsWithAnyCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

std::size_t SkipXmlSpace(std::string_view text, std::size_t pos, bool utf8) {
  while (pos < text.size()) {
    if (utf8 && IsMark(text, pos)) {
      pos += 3;
    } else if (IsXmlSpace(text[pos])) {
      ++pos;
    } else {
      break;
    }
  }
  return pos;
}

// The character after '<' tells at once which of the openings can match ('?' and '!' have no other case).
XmlMarkup IdentifyMarkup(std::string_view text) {
  const char second = text.size() > 1 ? text[1] : '\0';
  if (second == '?') return StartsWithAnyCase(text, "<?xml") ? XmlMarkup::kDeclaration : XmlMarkup::kUnknown;
  if (second == '!') {
    if (text.starts_with("<!--")) return XmlMarkup::kComment;
    return text.starts_with(kCharacterDataOpening) ? XmlMarkup::kCharacterData : XmlMarkup::kUnknown;
  }
  return StartsXmlName(second) ? XmlMarkup::kElement : XmlMarkup::kUnknown;
}

}  // namespace Kestrova
