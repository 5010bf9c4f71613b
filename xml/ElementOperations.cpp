// SPDX-License-Identifier: Apache-2.0
// The KIXMLElement1 operations of an engine element: attributes as text, integers and reals.
//
// Reading uses the C library: atof/atoi for the Attribute overloads, sscanf for the Query operations. Writing
// uses a string stream's default formatting (precision 6, general notation). Both work in the classic locale, so
// the text and what it reads back as never depend on the host's locale. A null name reads as a missing attribute
// and sets nothing.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "xml/XmlFaces.h"

namespace Kestrova {

namespace {

template <class Number>
std::string NumberText(Number value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

// Switches the calling thread to the classic "C" locale for the life of the object, so that the C library reads
// a '.' as the decimal point even where the host has set LC_NUMERIC to a locale with a decimal comma. Where no
// such locale can be made, the thread's locale stays as it is.
class ClassicLocale {
 public:
  ClassicLocale() : previous_(uselocale(Classic())) {}
  ~ClassicLocale() { uselocale(previous_); }
  ClassicLocale(const ClassicLocale&) = delete;
  ClassicLocale& operator=(const ClassicLocale&) = delete;

 private:
  static locale_t Classic() {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
    return classic;
  }

  locale_t previous_;
};

// Status 0 with the number stored, 1 for a missing attribute, 2 when the value does not begin with a number.
// A null out-pointer gets the status without the number.
template <class Number>
std::int32_t ScanAttribute(const char* text, const char* format, Number* out) {
  if (!text) return TIXML_NO_ATTRIBUTE;
  Number number{};
  const ClassicLocale classic;
  if (std::sscanf(text, format, &number) != 1) return TIXML_WRONG_TYPE;
  if (out) *out = number;
  return TIXML_SUCCESS;
}

}  // namespace

const char* XmlElementObject::Attribute(const char* name) { return name ? Element().Attribute(name) : nullptr; }

const char* XmlElementObject::Attribute(const char* name, double* value) {
  const char* text = Attribute(name);
  const ClassicLocale classic;
  if (value) *value = text ? std::atof(text) : 0.0;
  return text;
}

const char* XmlElementObject::Attribute(const char* name, std::int32_t* value) {
  const char* text = Attribute(name);
  const ClassicLocale classic;
  if (value) *value = text ? std::atoi(text) : 0;
  return text;
}

std::int32_t XmlElementObject::QueryIntAttribute(const char* name, std::int32_t* value) {
  return ScanAttribute(Attribute(name), "%d", value);
}

std::int32_t XmlElementObject::QueryDoubleAttribute(const char* name, double* value) {
  return ScanAttribute(Attribute(name), "%lf", value);
}

void XmlElementObject::SetAttribute(const char* name, std::int32_t value) { SetAttribute(name, NumberText(value).c_str()); }

void XmlElementObject::SetAttribute(const char* name, const char* value) {
  if (name && value) Element().SetAttribute(name, value);
}

void XmlElementObject::SetDoubleAttribute(const char* name, double value) { SetAttribute(name, NumberText(value).c_str()); }

void XmlElementObject::RemoveAttribute(const char* name) {
  if (name) Element().RemoveAttribute(name);
}

}  // namespace Kestrova
