#include "host/ConfigurationElement.h"

namespace Kestrova::host {
namespace {

void AddSetting(TiXmlElement& configuration, const char* name, const std::optional<std::string>& value) {
  if (!value) return;
  auto* setting = new TiXmlElement(name);
  setting->LinkEndChild(new TiXmlText(value->c_str()));
  configuration.LinkEndChild(setting);
}

}  // namespace

XmlOwned<TiXmlElement> ConfigurationElement(const Options& options) {
  auto configuration = MakeXml<TiXmlElement>("configuration");
  AddSetting(*configuration, "server", options.server);
  AddSetting(*configuration, "channel", options.channel);
  AddSetting(*configuration, "sign", options.sign ? std::optional<std::string>("yes") : std::nullopt);
  AddSetting(*configuration, "trusted-keys", options.trustedKeys);
  return configuration;
}

}  // namespace Kestrova::host
