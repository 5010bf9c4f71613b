// The engine tokenizes a text twice: its stream input operator first collects the characters of the first
// element, then its parser builds the tree from them, and both recurse per open element. The stream reader ends
// every tag at its first '>' and a comment at the first "-->" counted from the "--" of "<!--"; the parser honours
// quoted attribute values and looks for "-->" only after "<!--"; and a "<![CDATA[" inside a closing tag makes the
// stream reader fail an assertion. The scan counts open elements
// on the tokens both agree on and refuses the constructs where they part: a '<' inside a tag, a '>' inside quotes
// within a tag, and a comment that begins "<!-->" or "<!--->".
//
// A tag the engine would classify otherwise (say "<1>", which it takes for unknown markup) counts as an open
// element: counting too deep is safe, counting too shallow is not.
#include "xml/XmlNesting.h"

namespace Kestrova {

namespace {

constexpr auto npos = std::string_view::npos;

enum class Tag { kOpen, kSelfClosed, kAmbiguous };

// From just after a tag's '<' to just after its first '>' (or the end of the text).
Tag SkipTag(std::string_view text, std::size_t& pos) {
  char quote = '\0';
  char last = '\0';
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '<') return Tag::kAmbiguous;
    if (quote) {
      if (c == '>') return Tag::kAmbiguous;
      if (c == quote) quote = '\0';
    } else if (c == '>') {
      ++pos;
      return last == '/' ? Tag::kSelfClosed : Tag::kOpen;
    } else if (c == '"' || c == '\'') {
      quote = c;
    }
    last = c;
  }
  return Tag::kOpen;
}

// Moves `pos` past the end of the construct that begins there, or to the end of the text.
void SkipPast(std::string_view text, std::string_view end, std::size_t from, std::size_t& pos) {
  const std::size_t at = text.find(end, from);
  pos = at == npos ? text.size() : at + end.size();
}

}  // namespace

bool WithinNestingLimit(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t pos = 0;
  while ((pos = text.find('<', pos)) != npos) {
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with("<!--")) {
      if (text.find("-->", pos + 2) < pos + 4) return false;
      SkipPast(text, "-->", pos + 4, pos);
    } else if (rest.starts_with("<![CDATA[")) {
      SkipPast(text, "]]>", pos + 9, pos);
    } else {
      const char kind = rest.size() > 1 ? rest[1] : '\0';
      ++pos;
      const Tag tag = SkipTag(text, pos);
      if (tag == Tag::kAmbiguous) return false;
      if (kind == '/') {
        depth -= depth > 0;
      } else if (kind != '!' && kind != '?') {
        if (++depth > limit) return false;
        depth -= tag == Tag::kSelfClosed;  // a leaf takes a level while the engine works on it
      }
    }
  }
  return true;
}

}  // namespace Kestrova
