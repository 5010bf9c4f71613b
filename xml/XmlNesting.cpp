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
// - at the top level the parser stops at the first character that is neither white space nor markup.
// Text and attribute values cannot hide markup in other ways: a character reference that does not end well, and
// every other fault, stops the parser, and where it stops nothing deeper follows. The scan does not look for
// faults; past one it may only count more than the parser would.
#include "xml/XmlNesting.h"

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
      } else if ((pos_ = text_.find('<', pos_)) == npos) {
        return true;
      }
      const std::string_view rest = text_.substr(pos_);
      if (rest.starts_with("</")) {
        depth -= depth > 0;
        if (!Past(">", pos_ + 2)) return true;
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
          if (!Past(">", pos_ + 1)) return true;
          break;
      }
    }
  }

 private:
  // Moves past the first `end` from `from`; false when there is none.
  bool Past(std::string_view end, std::size_t from) {
    const std::size_t at = text_.find(end, from);
    pos_ = at == npos ? text_.size() : at + end.size();
    return at != npos;
  }

  // From the '<' of a start tag past its '>', passing quoted values whole; an empty element gives its level
  // back. False when the text ends first.
  bool StartTag(std::size_t& depth) {
    for (std::size_t at = pos_ + 1;;) {
      at = text_.find_first_of("'\">", at);
      if (at == npos) return false;
      if (text_[at] == '>') {
        pos_ = at + 1;
        depth -= text_[at - 1] == '/';
        return true;
      }
      at = text_.find(text_[at], at + 1);
      if (at == npos) return false;
      ++at;
    }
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
    if (quote == '\'' || quote == '"') return Past(std::string_view(&quote, 1), pos_ + 1);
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
  return Scan(text, IsValidUtf8(text)).Within(limit);
}

}  // namespace Kestrova
