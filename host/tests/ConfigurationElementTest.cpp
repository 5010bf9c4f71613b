#include "host/ConfigurationElement.h"

#include <gtest/gtest.h>

#include "xml/XmlText.h"

namespace Kestrova::host {
namespace {

TEST(ConfigurationElement, HoldsTheGivenSettingsAsTextChildren) {
  EXPECT_EQ(WriteXml(*ConfigurationElement("[::1]:7000", "a & b")),
            "<configuration><server>[::1]:7000</server><channel>a &amp; b</channel></configuration>");
  EXPECT_EQ(WriteXml(*ConfigurationElement(std::nullopt, "c")), "<configuration><channel>c</channel></configuration>");
  EXPECT_EQ(WriteXml(*ConfigurationElement(std::nullopt, std::nullopt)), "<configuration />");
}

}  // namespace
}  // namespace Kestrova::host
