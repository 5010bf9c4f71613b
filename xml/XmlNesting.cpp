// SPDX-License-Identifier: Apache-2.0
// The engine's parser recurses once per open element, and every element it opens stays in the tree it builds,
// so the depth of that tree is the depth the parser reached. The scan follows the parser's tokens in one pass
// without recursion and counts open elements:
// - a start tag ends at the first '>' outside its quoted attribute values, and it is empty when '/' precedes
//   that '>' (a leaf takes a level while the parser works on it); a closing tag ends at its first '>';
// - a comment ends at the first "-->" after "<!--", so "<!-->" does not end it; character data ends at the first
//   "]]>" after "<![CDATA["; other markup (processing instructions, "<!DOCTYPE", a '<' that starts no name)
//   ends at its first '>';
// - in the XML declaration the values of version, encoding and standalone are quoted values; the rest of it
//   ends at its first '>';
// - in text and quoted values a character reference "&#..." may run over markup to the first ';' after it;
// - at the top level the parser stops at the first character that is neither white space nor markup.
// A fault stops the parser, and where it stops nothing deeper follows; the scan stops where the parser surely
// does and otherwise does not look for faults: past one it may only count more than the parser would.
#include "xml/XmlNesting.h"

#include <cstdint>
#include <cstring>

#include "xml/Utf8.h"
#include "xml/XmlSyntax.h"

namespace Kestrova {

namespace {

constexpr auto npos = std::string_view::npos;

class Scan {
 public:
  Scan(std::string_view text, bool utf8) : text_(text), utf8_(utf8) {}

  bool Within(std::size_t limit) {
    std::size_t depth = 0;
    for (;;) {
      if (depth == 0) {
        pos_ = SkipXmlSpace(text_, pos_, utf8_);
        if (pos_ == text_.size() || text_[pos_] != '<') return true;
      } else if (!To('<')) {
        return true;
      }
      const std::string_view rest = text_.substr(pos_);
      if (rest.starts_with("</")) {
        depth -= depth > 0;
        if (!Past('>', pos_ + 2)) return true;
        continue;
      }
      switch (IdentifyMarkup(rest)) {
        case XmlMarkup::kElement:
          if (++depth > limit) return false;
          if (!StartTag(depth)) return true;
          break;
        case XmlMarkup::kComment:
          if (!Past("-->", pos_ + 4)) return true;
          break;
        case XmlMarkup::kCharacterData:
          if (!Past("]]>", pos_ + kCharacterDataOpening.size())) return true;
          break;
        case XmlMarkup::kDeclaration:
          if (!Declaration()) return true;
          break;
        case XmlMarkup::kUnknown:
          if (!Past('>', pos_ + 1)) return true;
          break;
      }
    }
  }

 private:
  // Moves past the first `end` from `from`; false when there is none.
  bool Past(char end, std::size_t from) { return PastAt(text_.find(end, from), 1); }
  bool Past(std::string_view end, std::size_t from) { return PastAt(text_.find(end, from), end.size()); }

  bool PastAt(std::size_t at, std::size_t length) {
    pos_ = at == npos ? text_.size() : at + length;
    return at != npos;
  }

  // From where text or a quoted value begins to the next `end`, as the parser reads them: it passes a character
  // reference whole, and one that begins "&#x" (or "&#") runs to the first ';' after it, whatever lies between,
  // when only hexadecimal (or decimal) digits stand between that ';' and the last 'x' (or '#') before it. False
  // where the parser stops: at a reference that does not end so, or when no `end` follows.
  bool To(char end) {
    std::size_t at = pos_;  // a local: the text's bytes could alias a member, not it
    const std::size_t longRun = at + kShortRun;
    while (at < text_.size()) {
      const char c = text_[at];
      if (c == end) break;
      if (c != '&') {
        if (++at == longRun) at = PastPlainWords(text_, at, end);
        continue;
      }
      pos_ = at;
      if (!PastReference()) return false;
      at = pos_;
    }
    pos_ = at;
    return at < text_.size();
  }

  // Runs between markup are mostly short and read a character at a time; the rest of a long one is passed eight
  // bytes at a time, up to the first word that holds `end` or '&' (a byte of it XORed with either is zero).
  static constexpr std::size_t kShortRun = 32;

  static std::size_t PastPlainWords(std::string_view text, std::size_t at, char end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const std::uint64_t ends = kOnes * static_cast<unsigned char>(end);
    const std::uint64_t ampersands = kOnes * static_cast<unsigned char>('&');
    for (; text.size() - at >= sizeof(std::uint64_t); at += sizeof(std::uint64_t)) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + at, sizeof word);
      const std::uint64_t x = word ^ ends;
      const std::uint64_t y = word ^ ampersands;
      if ((((x - kOnes) & ~x) | ((y - kOnes) & ~y)) & kHighs) break;
    }
    return at;
  }

  // From a '&'. Named entities and a lone '&' hold no markup.
  bool PastReference() {
    if (pos_ + 2 >= text_.size() || text_[pos_ + 1] != '#') {
      ++pos_;
      return true;
    }
    const bool hex = text_[pos_ + 2] == 'x';
    const std::size_t semicolon = text_.find(';', pos_ + (hex ? 3 : 2));
    if (semicolon == npos) return false;
    for (std::size_t at = semicolon - 1; text_[at] != (hex ? 'x' : '#'); --at) {
      if (!(hex ? IsHexDigit(text_[at]) : IsDigit(text_[at]))) return false;
    }
    pos_ = semicolon + 1;
    return true;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

  // From the '<' of a start tag past its '>', passing quoted values whole; an empty element gives its level
  // back. False when the text ends first.
  bool StartTag(std::size_t& depth) {
    for (std::size_t at = pos_ + 1; at < text_.size(); ++at) {
      const char c = text_[at];
      if (c == '>') {
        depth -= text_[at - 1] == '/';
        pos_ = at + 1;
        return true;
      }
      if (c == '"' || c == '\'') {
        pos_ = at + 1;
        if (!To(c)) return false;
        at = pos_;
      }
    }
    pos_ = text_.size();
    return false;
  }

  // From "<?xml" past the '>' that ends the declaration; false where the parser stops inside it.
  bool Declaration() {
    pos_ += 5;
    while (pos_ < text_.size()) {
      if (text_[pos_] == '>') {
        ++pos_;
        return true;
      }
      pos_ = SkipXmlSpace(text_, pos_, utf8_);
      const std::string_view rest = text_.substr(pos_);
      if (StartsWithAnyCase(rest, "version") || StartsWithAnyCase(rest, "encoding") ||
          StartsWithAnyCase(rest, "standalone")) {
        if (!Attribute()) return false;
      } else {
        while (pos_ < text_.size() && text_[pos_] != '>' && !IsXmlSpace(text_[pos_])) ++pos_;
      }
    }
    return false;
  }

  // A name, '=' and a value in single or double quotes or bare up to white space, '/' or '>'; false where the
  // parser gives up on it.
  bool Attribute() {
    while (pos_ < text_.size() && ContinuesXmlName(text_[pos_])) ++pos_;
    pos_ = SkipXmlSpace(text_, pos_, utf8_);
    if (pos_ == text_.size() || text_[pos_] != '=') return false;
    pos_ = SkipXmlSpace(text_, pos_ + 1, utf8_);
    if (pos_ == text_.size()) return false;
    const char quote = text_[pos_];
    if (quote == '\'' || quote == '"') {
      ++pos_;
      if (!To(quote)) return false;
      ++pos_;
      return true;
    }
    for (; pos_ < text_.size() && !IsXmlSpace(text_[pos_]) && text_[pos_] != '/' && text_[pos_] != '>'; ++pos_) {
      if (text_[pos_] == '\'' || text_[pos_] == '"') return false;
    }
    return true;
  }

  std::string_view text_;
  bool utf8_;
  std::size_t pos_ = 0;
};

}  // namespace

bool WithinNestingLimit(std::string_view text, std::size_t limit) {
  text = text.substr(0, text.find('\0'));
  return WithinNestingLimit(text, limit, IsValidUtf8(text));
}

bool WithinNestingLimit(std::string_view text, std::size_t limit, bool utf8) { return Scan(text, utf8).Within(limit); }

}  // namespace Kestrova
