// SPDX-License-Identifier: Apache-2.0
// Attributes through KIXMLElement1: text, the number conversions and their statuses, order and case.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "xml/XmlNode.h"
#include "xml/XmlText.h"

namespace Kestrova {
namespace {

class XmlElement : public ::testing::Test {
 protected:
  XmlOwned<TiXmlElement> engine = MakeXml<TiXmlElement>("e");
  KIXMLElement1* element = ElementFace(engine.get());
};

TEST_F(XmlElement, MissingAttribute) {
  double real = 9.0;
  std::int32_t integer = 9;
  EXPECT_EQ(element->Attribute("id"), nullptr);
  EXPECT_EQ(element->Attribute("id", &real), nullptr);
  EXPECT_EQ(real, 0.0);
  EXPECT_EQ(element->Attribute("id", &integer), nullptr);
  EXPECT_EQ(integer, 0);
  integer = 9;
  real = 9.0;
  EXPECT_EQ(element->QueryIntAttribute("id", &integer), 1);
  EXPECT_EQ(element->QueryDoubleAttribute("id", &real), 1);
  EXPECT_EQ(integer, 9);
  EXPECT_EQ(real, 9.0);
  EXPECT_EQ(element->Attribute(nullptr), nullptr);
  EXPECT_EQ(element->QueryIntAttribute(nullptr, &integer), 1);
}

struct ReadCase {
  const char* text;
  std::int32_t atoi;        // through Attribute(name, int*)
  double atof;              // through Attribute(name, double*)
  std::int32_t intStatus;   // QueryIntAttribute
  std::int32_t scanned;     // its number when the status is 0
  std::int32_t realStatus;  // QueryDoubleAttribute
};

constexpr ReadCase kReadCases[] = {
    {"12abc", 12, 12.0, 0, 12, 0}, {"abc", 0, 0.0, 2, 0, 2},        {"", 0, 0.0, 2, 0, 2},
    {" 7", 7, 7.0, 0, 7, 0},       {"-5", -5, -5.0, 0, -5, 0},      {"2.75x", 2, 2.75, 0, 2, 0},
    {"+3", 3, 3.0, 0, 3, 0},       {".5", 0, 0.5, 2, 0, 0},         {"1e3", 1, 1000.0, 0, 1, 0},
    {"0.5", 0, 0.5, 0, 0, 0},      {"1,5", 1, 1.0, 0, 1, 0},        {"\t\n-2.5e-3", -2, -0.0025, 0, -2, 0},
    {"0x1p3", 0, 8.0, 0, 0, 0},    {"inf", 0, INFINITY, 2, 0, 0},
};

void ExpectNumbersRead(KIXMLElement1* element) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.text);
    element->SetAttribute("v", c.text);
    std::int32_t integer = 99;
    double real = 99.0;
    EXPECT_STREQ(element->Attribute("v", &integer), c.text);
    EXPECT_EQ(integer, c.atoi);
    EXPECT_STREQ(element->Attribute("v", &real), c.text);
    EXPECT_EQ(real, c.atof);
    integer = 99;
    EXPECT_EQ(element->QueryIntAttribute("v", &integer), c.intStatus);
    EXPECT_EQ(integer, c.intStatus == 0 ? c.scanned : 99);
    real = 99.0;
    EXPECT_EQ(element->QueryDoubleAttribute("v", &real), c.realStatus);
    EXPECT_EQ(real, c.realStatus == 0 ? c.atof : 99.0);
    EXPECT_EQ(element->QueryIntAttribute("v", nullptr), c.intStatus);
  }
}

TEST_F(XmlElement, NumbersReadFromAttributeText) { ExpectNumbersRead(element); }

// Sets LC_NUMERIC to a locale whose decimal point is a comma for the life of the object: the one the build makes
// from Debian's locale sources, else one the system has. `found` is false when there is none.
class CommaLocale {
 public:
  CommaLocale() {
    setenv("LOCPATH", KSS_TEST_LOCALES, 1);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point == std::string(",")) {
        found = true;
        break;
      }
    }
    unsetenv("LOCPATH");
  }
  ~CommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool found = false;
};

TEST_F(XmlElement, NumbersReadTheSameUnderAHostLocaleWithADecimalComma) {
  const CommaLocale comma;
  if (!comma.found) {
    GTEST_SKIP() << "no locale with a decimal comma: the build makes one with localedef from Debian's locales "
                    "package (scripts/setup.sh installs it)";
  }
  ExpectNumbersRead(element);
  element->SetDoubleAttribute("r", 0.25);
  EXPECT_STREQ(element->Attribute("r"), "0.25");
}

TEST_F(XmlElement, NumbersWrittenAsAttributeText) {
  const std::pair<double, const char*> reals[] = {
      {0.5, "0.5"},         {2.0, "2"},       {250.125, "250.125"}, {3.14159265, "3.14159"}, {2.5e6, "2.5e+06"},
      {0.0001, "0.0001"},   {0.00001, "1e-05"}, {-0.0, "-0"},       {123456.0, "123456"},    {1234567.0, "1.23457e+06"},
      {INFINITY, "inf"},    {NAN, "nan"},
  };
  for (const auto& [value, text] : reals) {
    element->SetDoubleAttribute("r", value);
    EXPECT_STREQ(element->Attribute("r"), text) << value;
  }
  const std::pair<std::int32_t, const char*> integers[] = {
      {-5, "-5"}, {0, "0"}, {1234567, "1234567"}, {INT32_MIN, "-2147483648"}};
  for (const auto& [value, text] : integers) {
    element->SetAttribute("i", value);
    EXPECT_STREQ(element->Attribute("i"), text);
  }
}

TEST_F(XmlElement, SettingKeepsPlaceAndNamesAreCaseSensitive) {
  element->SetAttribute("a", "1");
  element->SetAttribute("b", "2");
  element->SetAttribute("c", "3");
  element->SetAttribute("a", 4);
  element->SetAttribute("ID", "upper");
  element->SetAttribute("id", "lower");
  EXPECT_EQ(WriteXml(*engine), "<e a=\"4\" b=\"2\" c=\"3\" ID=\"upper\" id=\"lower\" />");
  element->RemoveAttribute("b");
  element->RemoveAttribute("missing");
  element->RemoveAttribute(nullptr);
  element->SetAttribute(nullptr, "x");
  element->SetAttribute("x", nullptr);
  EXPECT_EQ(WriteXml(*engine), "<e a=\"4\" c=\"3\" ID=\"upper\" id=\"lower\" />");
}

TEST_F(XmlElement, BothFacesReachEachOther) {
  KIXMLNode1* node = NodeFace(engine.get());
  EXPECT_EQ(static_cast<KIXMLElement1*>(node->QueryInterface(KIXMLElement1::kId)), element);
  EXPECT_EQ(static_cast<KIXMLNode1*>(element->QueryInterface(KIXMLNode1::kId)), node);
}

}  // namespace
}  // namespace Kestrova
