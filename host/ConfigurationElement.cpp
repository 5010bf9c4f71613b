// SPDX-License-Identifier: Apache-2.0
#include "host/ConfigurationElement.h"

#include <cstring>

#include "host/SecretFile.h"

namespace Kestrova::host {
namespace {

void AddSetting(KIXMLNode1* configuration, const char* name, const std::optional<std::string>& value) {
  if (!value) return;
  KIXMLNode1* setting = LinkEndChild(configuration, NewXmlElement(name));
  LinkEndChild(setting, NewXmlText(value->c_str()));
}

}  // namespace

XmlNodePtr ConfigurationElement(const Options& options, const ConfigurationSecrets& secrets) {
  XmlNodePtr configuration = NewXmlElement("configuration");
  AddSetting(configuration.get(), "server", options.server);
  AddSetting(configuration.get(), "channel", options.channel);
  AddSetting(configuration.get(), "nickname", options.nickname);
  AddSetting(configuration.get(), "channel-secret", secrets.channelSecret);
  AddSetting(configuration.get(), "server-passphrase", secrets.serverPassphrase);
  AddSetting(configuration.get(), "sign", options.sign ? std::optional<std::string>("yes") : std::nullopt);
  AddSetting(configuration.get(), "trusted-keys", options.trustedKeys);
  AddSetting(configuration.get(), "reconnect", options.reconnect ? std::optional<std::string>("yes") : std::nullopt);
  std::optional<std::string> fallbacks;
  for (const std::string& server : options.fallbackServers) fallbacks = (fallbacks ? *fallbacks + " " : "") + server;
  AddSetting(configuration.get(), "fallback-servers", fallbacks);
  return configuration;
}

void WipeSecrets(KIXMLNode1& configuration) {
  for (const char* name : {"channel-secret", "server-passphrase"}) {
    KIXMLNode1* setting = configuration.FirstChild(name);
    KIXMLNode1* text = setting != nullptr ? setting->FirstChild() : nullptr;
    if (text == nullptr) continue;
    // The node owns its text buffer; its bytes are overwritten in place before the node frees it.
    char* bytes = const_cast<char*>(text->Value());
    WipeBytes(bytes, std::strlen(bytes));
  }
}

}  // namespace Kestrova::host
