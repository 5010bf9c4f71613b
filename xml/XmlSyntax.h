// How the engine classifies what it reads: white space, names, letters in any case, and the kind of markup that
// begins at a '<'. Each test makes the same C library call as the engine, so that it also gives the same answer
// under the host's locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace Kestrova {

bool IsXmlSpace(char c);

// The first character of an element name: a letter, '_', or any byte from 127 up.
bool StartsXmlName(char c);

// A later character of a name: also digits, '-', '.' and ':'.
bool ContinuesXmlName(char c);

// Whether `text` begins with `prefix`, letters compared in any case.
bool StartsWithAnyCase(std::string_view text, std::string_view prefix);

// The position of the first character at or after `pos` that the parser does not skip as white space; reading
// UTF-8 it also skips byte order marks and the two other three-byte sequences the engine takes for them.
std::size_t SkipXmlSpace(std::string_view text, std::size_t pos, bool utf8);

inline constexpr std::string_view kCharacterDataOpening = "<![CDATA[";

enum class XmlMarkup { kDeclaration, kComment, kCharacterData, kUnknown, kElement };

// What the engine takes the markup that begins `text` (at its '<') for. It tries "<?xml" in any case, "<!--",
// "<![CDATA[" and "<!" in turn before it looks for a name. Both of its readers decide so, the stream reader on
// the tag it has collected up to the first '>', the parser on the rest of the text: the answer is the same.
XmlMarkup IdentifyMarkup(std::string_view text);

}  // namespace Kestrova
