// The configuration node that kss-host hands the plug-in, built from its command line.
#pragma once

#include <optional>
#include <string>

#include "xml/XmlNode.h"

namespace Kestrova::host {

// <configuration> with a <server>, a <channel> and a <channel-secret> child holding their text, each only when
// given.
XmlOwned<TiXmlElement> ConfigurationElement(const std::optional<std::string>& server,
                                            const std::optional<std::string>& channel,
                                            const std::optional<std::string>& channelSecret = std::nullopt);

// Overwrites the text of the configuration's <channel-secret> child, once the plug-in has taken it.
void WipeChannelSecret(TiXmlElement& configuration);

}  // namespace Kestrova::host
