// Reading the settings from the host's configuration node.
#include <optional>

#include "DataTransfer_SILC/ChannelName.h"
#include "DataTransfer_SILC/Output.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"

namespace Kestrova {
namespace {

constexpr std::int32_t kTextNode = 4;

// The text of the first child named `name` when that child's own first child is a text node; nullopt for a
// missing child, an empty one, or one that starts with anything but text, which leave the setting as it was.
std::optional<std::string> ReadSetting(KIXMLNode1* configuration, const char* name) {
  KIXMLNode1* child = configuration->FirstChild(name);
  if (child == nullptr) return std::nullopt;
  KIXMLNode1* text = child->FirstChild();
  if (text == nullptr || text->Type() != kTextNode) return std::nullopt;
  const char* value = text->Value();
  if (value == nullptr) return std::nullopt;
  return value;
}

}  // namespace

bool SilcDataTransfer::Configure(KIXMLNode1* configuration) {
  if (configuration == nullptr) return true;
  if (auto value = ReadSetting(configuration, "server")) server = std::move(*value);
  if (auto value = ReadSetting(configuration, "channel")) TakeChannelSetting(std::move(*value));
  return true;
}

// A longer name would be cut on its way to the server and meet another on one channel; it is refused, and
// the session does not start until a name that fits is configured.
void SilcDataTransfer::TakeChannelSetting(std::string name) {
  channelRefused = name.size() > kMaxChannelNameBytes;
  if (!channelRefused) {
    channelName = std::move(name);
    return;
  }
  WriteLine(stderr, {"MyBot: Bad channel setting: a name of ", std::to_string(name.size()),
                     " bytes; give one of at most ", std::to_string(kMaxChannelNameBytes),
                     " bytes (the session does not start until then)"});
}

}  // namespace Kestrova
