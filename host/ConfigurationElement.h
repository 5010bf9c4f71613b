// SPDX-License-Identifier: Apache-2.0
// The configuration node that kss-host hands the plug-in, built from its command line.
#pragma once

#include <optional>
#include <string>

#include <kestrova/Xml.h>

#include "host/Options.h"

namespace Kestrova::host {

// The secrets read from the files the command line names.
struct ConfigurationSecrets {
  std::optional<std::string> channelSecret;     // --channel-secret-file
  std::optional<std::string> serverPassphrase;  // --server-passphrase-file
};

// <configuration> with <server>, <channel>, <channel-secret>, <server-passphrase> and <trusted-keys> children
// holding their text, each only when given, and <sign>yes</sign> with --sign.
XmlNodePtr ConfigurationElement(const Options& options, const ConfigurationSecrets& secrets = {});

// Overwrites the text of the configuration's <channel-secret> and <server-passphrase> children, once the plug-in
// has taken them.
void WipeSecrets(KIXMLNode1& configuration);

}  // namespace Kestrova::host
