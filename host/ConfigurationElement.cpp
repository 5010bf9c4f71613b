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

XmlNodePtr ConfigurationElement(const Options& options, const std::optional<std::string>& channelSecret) {
  XmlNodePtr configuration = NewXmlElement("configuration");
  AddSetting(configuration.get(), "server", options.server);
  AddSetting(configuration.get(), "channel", options.channel);
  AddSetting(configuration.get(), "channel-secret", channelSecret);
  AddSetting(configuration.get(), "sign", options.sign ? std::optional<std::string>("yes") : std::nullopt);
  AddSetting(configuration.get(), "trusted-keys", options.trustedKeys);
  return configuration;
}

void WipeChannelSecret(KIXMLNode1& configuration) {
  KIXMLNode1* setting = configuration.FirstChild("channel-secret");
  KIXMLNode1* text = setting != nullptr ? setting->FirstChild() : nullptr;
  if (text == nullptr) return;
  // The node owns its text buffer; its bytes are overwritten in place before the node frees it.
  char* bytes = const_cast<char*>(text->Value());
  WipeBytes(bytes, std::strlen(bytes));
}

}  // namespace Kestrova::host
