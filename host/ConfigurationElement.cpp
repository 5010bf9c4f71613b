// SPDX-License-Identifier: Apache-2.0
#include "host/ConfigurationElement.h"

#include <cstring>

#include "host/SecretFile.h"

namespace Kestrova::host {
namespace {

void AddSetting(TiXmlElement& configuration, const char* name, const std::optional<std::string>& value) {
  if (!value) return;
  auto* setting = new TiXmlElement(name);
  setting->LinkEndChild(new TiXmlText(value->c_str()));
  configuration.LinkEndChild(setting);
}

}  // namespace

XmlOwned<TiXmlElement> ConfigurationElement(const Options& options, const ConfigurationSecrets& secrets) {
  auto configuration = MakeXml<TiXmlElement>("configuration");
  AddSetting(*configuration, "server", options.server);
  AddSetting(*configuration, "channel", options.channel);
  AddSetting(*configuration, "channel-secret", secrets.channelSecret);
  AddSetting(*configuration, "server-passphrase", secrets.serverPassphrase);
  AddSetting(*configuration, "sign", options.sign ? std::optional<std::string>("yes") : std::nullopt);
  AddSetting(*configuration, "trusted-keys", options.trustedKeys);
  return configuration;
}

void WipeSecrets(TiXmlElement& configuration) {
  for (const char* name : {"channel-secret", "server-passphrase"}) {
    TiXmlElement* setting = configuration.FirstChildElement(name);
    TiXmlNode* text = setting != nullptr ? setting->FirstChild() : nullptr;
    if (text == nullptr) continue;
    // The node owns its text buffer; its bytes are overwritten in place before the node frees it.
    char* bytes = const_cast<char*>(text->Value());
    WipeBytes(bytes, std::strlen(bytes));
  }
}

}  // namespace Kestrova::host
