// SPDX-License-Identifier: Apache-2.0
// Chunk text from a remote peer: reading it, copying, rewriting and writing the tree must neither crash nor leak,
// reading and writing must give exactly what the engine's stream operators give, and the nesting scan must never
// count less than the parser reaches, in UTF-8 or not.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ContainerImplementations/Substitution.h"
#include "xml/XmlNesting.h"
#include "xml/XmlNode.h"
#include "xml/XmlStreamEnd.h"
#include "xml/XmlText.h"
#include "xml/tests/EngineStreams.h"

namespace {

using namespace Kestrova;

void ExpectSame(const std::string& actual, const std::string& expected, const char* what) {
  if (actual == expected) return;
  std::fprintf(stderr, "%s differs:\n  new:    %s\n  engine: %s\n", what, actual.c_str(), expected.c_str());
  std::abort();
}

// The prefix the stream reader collects, on any text but those where the engine would fail an assertion.
void CompareStreamedPrefix(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  if (const auto length = StreamedLength(text)) {
    ExpectSame(std::string(text.substr(0, *length)), testing::EngineStreamedPrefix(text), "streamed prefix");
  }
}

// The nesting scan on the text as ReadXml has the parser read it, and on the text as it came: whatever the
// parser reaches, the scan never counts less. Texts the scan finds nested too deep are not parsed.
void CompareNesting(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  const std::string marked = "\xEF\xBB\xBF" + std::string(text);
  for (const std::string_view input : {text, std::string_view(marked)}) {
    if (!WithinNestingLimit(input)) continue;
    const std::size_t depth = testing::ParsedDepth(input);
    if (depth > 0 && WithinNestingLimit(input, depth - 1)) {
      std::fprintf(stderr, "nesting scan counts less than the %zu levels the parser reaches\n", depth);
      std::abort();
    }
  }
}

// ReadXml's result, once both readers agree on it and on the document.
bool CompareReading(const char* text, std::size_t size, TiXmlDocument& document) {
  auto expected = MakeXml<TiXmlDocument>();
  const bool expectedResult = testing::ReadXmlThroughStream(text, size, *expected);
  const bool result = ReadXml(text, size, document);
  ExpectSame(std::to_string(result), std::to_string(expectedResult), "result");
  ExpectSame(testing::Dump(document), testing::Dump(*expected), "document");
  ExpectSame(WriteXml(document), testing::WriteXmlThroughStream(*expected), "written document");
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* text = reinterpret_cast<const char*>(data);
  CompareStreamedPrefix(std::string_view(text, size));
  CompareNesting(std::string_view(text, size));
  auto doc = MakeXml<TiXmlDocument>();
  if (!CompareReading(text, size, *doc)) return 0;
  KIXMLNode1* root = NodeFace(doc->RootElement());
  SubstitutePlaceholders(root, SubstitutionMap{{"==X", "==clientID=="}});
  auto copy = MakeXml<TiXmlDocument>();
  NodeFace(copy.get())->InsertEndChild(root ? root : NodeFace(doc.get()));
  ExpectSame(WriteXml(*copy), testing::WriteXmlThroughStream(*copy), "written copy");
  return 0;
}
