// The configuration node that kss-host hands the plug-in, built from its command line.
#pragma once

#include <optional>
#include <string>

#include "xml/XmlNode.h"

namespace Kestrova::host {

// <configuration> with a <server> and a <channel> child holding their text, each only when given.
XmlOwned<TiXmlElement> ConfigurationElement(const std::optional<std::string>& server,
                                            const std::optional<std::string>& channel);

}  // namespace Kestrova::host
