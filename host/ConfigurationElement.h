// SPDX-License-Identifier: Apache-2.0
// The configuration node that kss-host hands the plug-in, built from its command line.
#pragma once

#include <optional>
#include <string>

#include <kestrova/Xml.h>

#include "host/Options.h"

namespace Kestrova::host {

// <configuration> with <server>, <channel>, <channel-secret> and <trusted-keys> children holding their text, each
// only when given, and <sign>yes</sign> with --sign.
XmlNodePtr ConfigurationElement(const Options& options, const std::optional<std::string>& channelSecret = std::nullopt);

// Overwrites the text of the configuration's <channel-secret> child, once the plug-in has taken it.
void WipeChannelSecret(KIXMLNode1& configuration);

}  // namespace Kestrova::host
