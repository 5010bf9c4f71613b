// SPDX-License-Identifier: Apache-2.0
// Reading the settings from the host's configuration node.
#include <openssl/crypto.h>

#include <string>
#include <vector>

#include "DataTransfer_SILC/ChannelName.h"
#include "DataTransfer_SILC/Output.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/client/TerminalText.h"
#include "silc/wire/NamePrep.h"

namespace Kestrova {
namespace {

constexpr std::int32_t kTextNode = 4;

// The text of the first child named `name` when that child's own first child is a text node; null for a missing
// child, an empty one, or one that starts with anything but text, which leave the setting as it was.
const char* SettingText(KIXMLNode1* configuration, const char* name) {
  KIXMLNode1* child = configuration->FirstChild(name);
  if (child == nullptr) return nullptr;
  KIXMLNode1* text = child->FirstChild();
  if (text == nullptr || text->Type() != kTextNode) return nullptr;
  return text->Value();
}

}  // namespace

bool SilcDataTransfer::Configure(KIXMLNode1* configuration) {
  if (configuration == nullptr) return true;
  if (const char* value = SettingText(configuration, "server")) server = value;
  if (const char* value = SettingText(configuration, "channel")) TakeChannelSetting(value);
  if (const char* value = SettingText(configuration, "sign")) sign = value;
  if (const char* value = SettingText(configuration, "trusted-keys")) trustedKeysDirectory = value;
  if (const char* value = SettingText(configuration, "reconnect")) reconnect = std::string_view(value) == "yes";
  if (const char* value = SettingText(configuration, "fallback-servers")) {
    std::vector<std::string> servers;
    for (std::string_view rest = value; !rest.empty();) {
      const std::size_t space = rest.find_first_of(" \t\r\n");
      const std::string_view word = rest.substr(0, space);
      rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
      if (word.empty()) continue;
      if (!silc::client::ParseServerAddress(word)) {
        WriteLine(stderr, {"MyBot: Bad fallback-servers setting: \"", word,
                           "\" is no server; give host, host:port or [address]:port, separated by spaces"});
        return false;
      }
      servers.emplace_back(word);
    }
    fallbackServers = std::move(servers);
  }
  if (configuration->FirstChild("server-passphrase") != nullptr) {
    serverPassphrase.Wipe();
    const char* value = SettingText(configuration, "server-passphrase");
    if (value == nullptr || *value == '\0') {
      WriteLine(stderr, {"MyBot: Bad server-passphrase setting: the passphrase is empty"});
      return false;
    }
    serverPassphrase = silc::Secret(silc::AsBytes(value));
  }
  if (configuration->FirstChild("channel-secret") != nullptr) {
    ForgetChannelSecret();
    if (const char* value = SettingText(configuration, "channel-secret")) channelSecret = value;
    // Refused or not, the instance keeps to a private channel: it rather sends nothing than in the open.
    privateChannel = true;
    if (channelSecret.empty()) {
      WriteLine(stderr, {"MyBot: Bad channel-secret setting: the secret is empty; no chunk will be sent"});
      return false;
    }
  }
  // A nickname servers would refuse leaves the one before (none: the user name).
  if (const char* value = SettingText(configuration, "nickname")) {
    if (!silc::wire::PrepareIdentifier(value)) {
      WriteLine(stderr, {"MyBot: Bad nickname setting: \"", silc::client::MaskControlCharacters(value),
                         "\" is no nickname servers accept; give one without spaces, control or symbol characters "
                         "or ! * , ? @, of at most 128 bytes"});
      return false;
    }
    ownNickname = value;
  }
  return true;
}

void SilcDataTransfer::ForgetChannelSecret() {
  OPENSSL_cleanse(channelSecret.data(), channelSecret.size());
  channelSecret.clear();
  channelSecret.shrink_to_fit();
}

// A longer name would be cut on its way to the server and meet another on one channel; it is refused, and
// the session does not start until a name that fits is configured.
void SilcDataTransfer::TakeChannelSetting(std::string_view name) {
  channelRefused = name.size() > kMaxChannelNameBytes;
  if (!channelRefused) {
    channelName = name;
    return;
  }
  WriteLine(stderr, {"MyBot: Bad channel setting: a name of ", std::to_string(name.size()),
                     " bytes; give one of at most ", std::to_string(kMaxChannelNameBytes),
                     " bytes (the session does not start until then)"});
}

}  // namespace Kestrova
