// SPDX-License-Identifier: Apache-2.0
#include "xml/XmlText.h"

#include "xml/Utf8.h"
#include "xml/XmlNesting.h"
#include "xml/XmlNode.h"
#include "xml/XmlPlainRead.h"
#include "xml/XmlStreamEnd.h"

namespace Kestrova {

namespace {

// Marks the text as UTF-8 for the engine, which then stores character references above 127 as their UTF-8
// bytes; without it, it would keep only the low byte of each.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Characters that the engine's encoding leaves as they are: printable ASCII but for the five it writes as
// entities.
bool WrittenAsIs(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'') return false;
  }
  return true;
}

void AppendEncoded(const std::string& text, std::string& out) {
  if (WrittenAsIs(text)) {
    out += text;
  } else {
    TiXmlBase::EncodeString(text, &out);
  }
}

// Writes what the engine's printer writes for `node` when it prints for a stream, up to the closing tag of an
// element with children: true then, and the children follow. Elements and plain text are written here, with the
// engine's own encoding for any text that needs it; other kinds of nodes by the engine's printer itself, which
// without indentation writes a node alike wherever it stands.
bool WriteStart(const TiXmlNode& node, std::string& out) {
  const TiXmlElement* element = node.ToElement();
  const TiXmlText* text = node.ToText();
  if (text && !text->CDATA()) {
    AppendEncoded(text->ValueStr(), out);
    return false;
  }
  if (!element) {
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    node.Accept(&printer);
    out += printer.Str();
    return false;
  }
  out += '<';
  out += element->ValueStr();
  for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
    const char quote = attribute->ValueStr().find('"') == std::string::npos ? '"' : '\'';
    out += ' ';
    AppendEncoded(attribute->NameTStr(), out);
    out += '=';
    out += quote;
    AppendEncoded(attribute->ValueStr(), out);
    out += quote;
  }
  if (!element->FirstChild()) {
    out += " />";
    return false;
  }
  out += '>';
  return true;
}

// The subtree of `root` in document order without recursion, so that no depth can exhaust the stack.
void Write(const TiXmlNode& root, std::string& out) {
  const TiXmlNode* node = &root;
  for (;;) {
    if (WriteStart(*node, out)) {
      node = node->FirstChild();
      continue;
    }
    while (node != &root && !node->NextSibling()) {
      node = node->Parent();
      out += "</";
      out += node->ValueStr();
      out += '>';
    }
    if (node == &root) return;
    node = node->NextSibling();
  }
}

}  // namespace

// The engine's stream output operator prints each node with a printer set for stream printing and copies the
// result into the stream; writing the same text directly saves the engine's copying character by character.
std::string WriteXml(const TiXmlNode& node) {
  std::string out;
  if (node.Type() != TiXmlNode::TINYXML_DOCUMENT) {
    Write(node, out);
    return out;
  }
  for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
    Write(*child, out);
    if (child->ToElement()) break;
  }
  return out;
}

// The engine stops at its first fault, and every node it begins stays in the tree: a fault inside the first
// element leaves that element the last node of the document.
bool FirstElementComplete(const TiXmlDocument& document) {
  const TiXmlElement* root = document.RootElement();
  return !document.Error() || root == nullptr || root != document.LastChild();
}

// The engine's stream reader never ends on a NUL byte, so the text ends at the first one. The engine's stream
// input operator collects the prefix that StreamedLength measures and parses it; parsing that prefix directly
// gives the same document. Its UTF-8 reading takes a lead byte and the bytes after it as one character, even
// when those are markup, so only well-formed UTF-8 is read as UTF-8; anything else is read byte by byte, and the
// nesting check follows the parser either way.
bool ReadXml(const char* text, std::size_t length, TiXmlDocument& document) {
  ClearChildren(document);
  document.ClearError();
  std::string_view view(text, length);
  view = view.substr(0, view.find('\0'));
  const auto streamed = StreamedLength(view);
  if (!streamed) return false;
  view = view.substr(0, *streamed);
  // Plain text is read without the engine, and without the checks below that the plain reader makes itself.
  if (const PlainReading plain = ReadPlainXml(view, kMaxXmlNesting, document); plain != PlainReading::kNotPlain)
    return plain == PlainReading::kRead;
  const bool utf8 = IsValidUtf8(view);
  std::string input;
  input.reserve(kByteOrderMark.size() + view.size());
  if (utf8 && !view.starts_with(kByteOrderMark)) input = kByteOrderMark;
  input += view;
  if (!WithinNestingLimit(input, kMaxXmlNesting, utf8)) return false;
  document.Parse(input.c_str(), nullptr, utf8 ? TIXML_DEFAULT_ENCODING : TIXML_ENCODING_LEGACY);
  if (FirstElementComplete(document)) return true;
  ClearChildren(document);
  document.ClearError();
  return false;
}

}  // namespace Kestrova
