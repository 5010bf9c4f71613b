// Reading the settings from the host's configuration node.
#include "DataTransfer_SILC/Output.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"

namespace Kestrova {
namespace {

constexpr std::int32_t kTextNode = 4;

// Takes the text of the first child named `name` when that child's own first child is a text node; a missing
// child, an empty one, or one that starts with anything but text leaves the setting as it was.
void ReadSetting(KIXMLNode1* configuration, const char* name, std::string& setting) {
  KIXMLNode1* child = configuration->FirstChild(name);
  if (child == nullptr) return;
  KIXMLNode1* text = child->FirstChild();
  if (text == nullptr || text->Type() != kTextNode) return;
  const char* value = text->Value();
  if (value != nullptr) setting = value;
}

}  // namespace

bool SilcDataTransfer::Configure(KIXMLNode1* configuration) {
  if (configuration == nullptr) return true;
  ReadSetting(configuration, "server", server);
  ReadSetting(configuration, "channel", channelName);
  if (configuration->FirstChild("channel-secret") != nullptr) {
    ForgetChannelSecret();
    ReadSetting(configuration, "channel-secret", channelSecret);
    // Refused or not, the instance keeps to a private channel: it rather sends nothing than in the open.
    privateChannel = true;
    if (channelSecret.empty()) {
      WriteLine(stderr, {"MyBot: Bad channel-secret setting: the secret is empty; no chunk will be sent"});
      return false;
    }
  }
  return true;
}

}  // namespace Kestrova
