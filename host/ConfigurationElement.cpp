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

XmlOwned<TiXmlElement> ConfigurationElement(const std::optional<std::string>& server,
                                            const std::optional<std::string>& channel) {
  auto configuration = MakeXml<TiXmlElement>("configuration");
  AddSetting(*configuration, "server", server);
  AddSetting(*configuration, "channel", channel);
  return configuration;
}

}  // namespace Kestrova::host
