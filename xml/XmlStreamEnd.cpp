// SPDX-License-Identifier: Apache-2.0
// The engine's stream reader collects characters token by token, with one rule set for the document level and
// one for the content of elements; each tag ends at its first '>', whatever quotes it holds. The reader below
// follows the same rules over a string view: instead of one recursive call per open element it counts the open
// elements, and it finds the next '<' or '>' with one search where the engine reads character by character.
#include "xml/XmlStreamEnd.h"

#include "xml/XmlSyntax.h"

namespace Kestrova {

namespace {

constexpr auto npos = std::string_view::npos;
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<std::size_t> Document() {
    if (!To('<')) return pos_;
    for (;;) {
      const std::size_t start = pos_;
      if (!To('>')) return pos_;
      std::size_t at = start;
      while (at < pos_ && IsXmlSpace(text_[at])) ++at;
      if (at == pos_ || text_[at] != '<') return pos_;
      const XmlMarkup kind = IdentifyMarkup(text_.substr(at, pos_ - at));
      if (kind == XmlMarkup::kElement) {
        Element();
        if (failed_) return std::nullopt;
        return pos_;
      }
      if (!Node(kind)) return pos_;
    }
  }

 private:
  // Moves to the next `c`, or to the end of the text: false there.
  bool To(char c) {
    const std::size_t at = text_.find(c, pos_);
    pos_ = at == npos ? text_.size() : at;
    return at != npos;
  }

  bool Past(char c) {
    if (!To(c)) return false;
    ++pos_;
    return true;
  }

  // Past the first '>' that follows two `mark` characters; those may be part of the opening that was read.
  bool PastDoubled(char mark) {
    while (Past('>')) {
      if (text_[pos_ - 2] == mark && text_[pos_ - 3] == mark) return true;
    }
    return false;
  }

  // A node other than an element, from where its kind became known.
  bool Node(XmlMarkup kind) {
    if (kind == XmlMarkup::kComment) return PastDoubled('-');
    if (kind == XmlMarkup::kCharacterData) return PastDoubled(']');
    return Past('>');
  }

  // Past the '>' of a start tag; true when content and a closing tag follow.
  bool OpensContent() { return Past('>') && pos_ >= 3 && text_[pos_ - 2] != '/'; }

  // The root element, from its start tag's '>' (not read yet) to the end of the closing tag that balances it.
  void Element() {
    std::size_t depth = OpensContent() ? 1 : 0;
    while (depth > 0 && pos_ < text_.size()) {
      while (pos_ < text_.size() && IsXmlSpace(text_[pos_])) ++pos_;
      if (pos_ == text_.size()) return;
      if (text_[pos_] != '<') {
        To('<');
        continue;
      }
      const std::size_t start = pos_;
      bool closing = false;
      if (!Tag(closing)) return;
      if (closing) {
        ++pos_;
        --depth;
        continue;
      }
      const XmlMarkup kind = IdentifyMarkup(text_.substr(start, pos_ - start));
      if (kind == XmlMarkup::kElement) {
        depth += OpensContent();
      } else if (!Node(kind)) {
        return;
      }
    }
  }

  // A tag inside an element, from its '<' to its '>' (not read), or to just after a "<![CDATA[" in it. A tag
  // whose first character other than '<' and spaces is '/' closes the element. False when the text ends first.
  bool Tag(bool& closing) {
    const std::size_t start = pos_;
    const std::size_t close = text_.find('>', start);
    const std::size_t limit = close == npos ? text_.size() : close;
    const std::size_t data = text_.substr(start, limit - start).find(kCharacterDataOpening);
    const std::size_t stop = data == npos ? limit : start + data + kCharacterDataOpening.size();
    std::size_t first = start;
    while (first < stop && (text_[first] == '<' || IsXmlSpace(text_[first]))) ++first;
    closing = first < stop && text_[first] == '/';
    pos_ = stop;
    if (data != npos && closing) failed_ = true;
    return !failed_ && (data != npos || close != npos);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace

std::optional<std::size_t> StreamedLength(std::string_view text) { return Reader(text).Document(); }

}  // namespace Kestrova
