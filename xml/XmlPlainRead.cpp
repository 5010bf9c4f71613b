#include "xml/XmlPlainRead.h"

#include <algorithm>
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

  // The root element with its subtree, or null when the text is not plain.
  std::unique_ptr<TiXmlElement> Read() {
    for (char c : text_) {
      if (!IsPlain(c)) return nullptr;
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
      TiXmlElement* child = OpenElement();
      if (!child) return nullptr;
      open.back()->LinkEndChild(child);
      if (!closed_) open.push_back(child);
    }
    return at_ == text_.size() ? std::move(root) : nullptr;
  }

 private:
  bool Ahead(std::string_view what) const { return text_.substr(at_).starts_with(what); }

  std::string_view Name() {
    const std::size_t start = at_;
    if (at_ >= text_.size() || !StartsXmlName(text_[at_])) return {};
    while (at_ < text_.size() && ContinuesXmlName(text_[at_])) ++at_;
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
      const std::size_t end = text_.find('"', at_);
      if (end == std::string_view::npos) return nullptr;
      const std::string_view value = text_.substr(at_, end - at_);
      if (value.find('<') != std::string_view::npos) return nullptr;
      const std::string key(attribute);
      if (element->Attribute(key.c_str()) != nullptr) return nullptr;  // the engine refuses a repeated name
      element->SetAttribute(key, std::string(value));
      SetPlace(*element->LastAttribute(), nameAt);
      at_ = end + 1;
    }
    closed_ = Ahead("/>");
    at_ += closed_ ? 2 : 1;
    return element.release();
  }

  // Character data up to the next '<', white space condensed as the engine does: runs of spaces between words
  // become one, spaces before the first word and after the last go. Only a text with a word makes a node. In
  // plain text the space is the only white space.
  bool ReadText(TiXmlElement& parent) {
    const std::size_t end = text_.find('<', at_);
    if (end == std::string_view::npos) return false;
    std::string value;
    std::size_t first = std::string_view::npos;
    while (at_ < end) {
      const std::size_t word = text_.find_first_not_of(' ', at_);
      if (word >= end) break;
      at_ = std::min(text_.find(' ', word), end);
      if (first == std::string_view::npos) {
        first = word;
      } else {
        value += ' ';
      }
      value.append(text_, word, at_ - word);
    }
    at_ = end;
    if (first == std::string_view::npos) return true;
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
};

}  // namespace

bool ReadPlainXml(std::string_view text, TiXmlDocument& document) {
  if (!TiXmlBase::IsWhiteSpaceCondensed()) return false;
  std::unique_ptr<TiXmlElement> root = PlainReader(text).Read();
  if (!root) return false;
  SetPlace(document, 0);
  document.LinkEndChild(root.release());
  return true;
}

}  // namespace Kestrova
