// SPDX-License-Identifier: Apache-2.0
#include "xml/XmlPlainRead.h"

#include <memory>
#include <string>
#include <vector>

#include "xml/XmlSyntax.h"

namespace Kestrova {
namespace {

// The engine keeps the place of each node and attribute in a protected member that only its parser sets; the
// pointer to that member is formed through a class derived from the engine's base, which C++ permits.
struct PlaceAccess : TiXmlBase {
  static TiXmlCursor TiXmlBase::*Member() { return &PlaceAccess::location; }
};

// On one line the engine's place is the line 0 and the byte offset as column.
void SetPlace(TiXmlBase& node, std::size_t offset) {
  TiXmlCursor& place = node.*PlaceAccess::Member();
  place.row = 0;
  place.col = static_cast<int>(offset);
}

bool IsPlain(char c) { return c >= 0x20 && c < 0x7F && c != '&'; }

class PlainReader {
 public:
  explicit PlainReader(std::string_view text) : text_(text) {}

  // The root element with its subtree; null when the text is not plain or, with tooDeep_ set, nested deeper.
  std::unique_ptr<TiXmlElement> Read(std::size_t maxNesting) {
    if (maxNesting == 0) {
      tooDeep_ = true;
      return nullptr;
    }
    std::unique_ptr<TiXmlElement> root(OpenElement());
    if (!root) return nullptr;
    std::vector<TiXmlElement*> open;
    if (!closed_) open.push_back(root.get());
    while (!open.empty()) {
      if (!ReadText(*open.back())) return nullptr;
      if (Ahead("</")) {
        if (!CloseElement(*open.back())) return nullptr;
        open.pop_back();
        continue;
      }
      // An element opens inside all that are open, whether it closes at once or not.
      if (open.size() + 1 > maxNesting) {
        tooDeep_ = true;
        return nullptr;
      }
      TiXmlElement* child = OpenElement();
      if (!child) return nullptr;
      open.back()->LinkEndChild(child);
      if (!closed_) open.push_back(child);
    }
    return at_ == text_.size() ? std::move(root) : nullptr;
  }

  bool TooDeep() const { return tooDeep_; }

 private:
  bool Ahead(std::string_view what) const { return text_.substr(at_).starts_with(what); }

  std::string_view Name() {
    const std::size_t start = at_;
    if (at_ >= text_.size() || !IsPlain(text_[at_]) || !StartsXmlName(text_[at_])) return {};
    while (at_ < text_.size() && IsPlain(text_[at_]) && ContinuesXmlName(text_[at_])) ++at_;
    return text_.substr(start, at_ - start);
  }

  std::size_t SkipSpaces() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    return at_ - start;
  }

  // At a '<': the element with its attributes; closed_ says whether it ended with "/>". Null when not plain.
  TiXmlElement* OpenElement() {
    const std::size_t start = at_;
    if (!Ahead("<")) return nullptr;
    ++at_;
    const std::string_view name = Name();
    if (name.empty()) return nullptr;
    auto element = std::make_unique<TiXmlElement>(std::string(name));
    SetPlace(*element, start);
    for (;;) {
      const std::size_t spaces = SkipSpaces();
      if (Ahead("/>") || Ahead(">")) break;
      const std::size_t nameAt = at_;
      const std::string_view attribute = Name();
      if (spaces == 0 || attribute.empty() || !Ahead("=\"")) return nullptr;
      at_ += 2;
      const std::size_t valueAt = at_;
      for (; at_ < text_.size() && text_[at_] != '"'; ++at_) {
        if (!IsPlain(text_[at_]) || text_[at_] == '<') return nullptr;
      }
      if (at_ == text_.size()) return nullptr;
      const std::string key(attribute);
      if (element->Attribute(key.c_str()) != nullptr) return nullptr;  // the engine refuses a repeated name
      element->SetAttribute(key, std::string(text_.substr(valueAt, at_ - valueAt)));
      SetPlace(*element->LastAttribute(), nameAt);
      ++at_;
    }
    closed_ = Ahead("/>");
    at_ += closed_ ? 2 : 1;
    return element.release();
  }

  // Character data up to the next '<', white space condensed as the engine does: runs of spaces between words
  // become one, spaces before the first word and after the last go. Only a text with a word makes a node. In
  // plain text the space is the only white space. Words parted by single spaces are copied as one piece.
  bool ReadText(TiXmlElement& parent) {
    constexpr std::size_t none = std::string_view::npos;
    std::string value;
    const char* text = text_.data();
    std::size_t first = none, piece = none, wordEnd = 0, at = at_;
    bool inWord = false;
    for (;; ++at) {
      const char c = at < text_.size() ? text[at] : '\0';
      if (c == ' ' || c == '<') {
        if (inWord) wordEnd = at;
        inWord = false;
        if (c == '<') break;
      } else if (!IsPlain(c)) {
        return false;
      } else if (!inWord) {
        inWord = true;
        if (first == none) {
          first = piece = at;
        } else if (at - wordEnd > 1) {
          value.append(text + piece, wordEnd - piece);
          value += ' ';
          piece = at;
        }
      }
    }
    at_ = at;
    if (first == none) return true;
    value.append(text + piece, wordEnd - piece);
    auto* node = new TiXmlText(value);
    SetPlace(*node, first);
    parent.LinkEndChild(node);
    return true;
  }

  bool CloseElement(const TiXmlElement& element) {
    at_ += 2;
    if (!Ahead(element.ValueStr()) || !text_.substr(at_ + element.ValueStr().size()).starts_with('>')) return false;
    at_ += element.ValueStr().size() + 1;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  bool closed_ = false;
  bool tooDeep_ = false;
};

}  // namespace

PlainReading ReadPlainXml(std::string_view text, std::size_t maxNesting, TiXmlDocument& document) {
  if (!TiXmlBase::IsWhiteSpaceCondensed()) return PlainReading::kNotPlain;
  PlainReader reader(text);
  std::unique_ptr<TiXmlElement> root = reader.Read(maxNesting);
  if (!root) return reader.TooDeep() ? PlainReading::kTooDeep : PlainReading::kNotPlain;
  SetPlace(document, 0);
  document.LinkEndChild(root.release());
  return PlainReading::kRead;
}

}  // namespace Kestrova
