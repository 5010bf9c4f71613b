// SPDX-License-Identifier: Apache-2.0
// A private channel: with a channel secret, chunks travel only under the private key the members make from it,
// never under the channel key that the servers make and know.
#include <openssl/crypto.h>

#include "DataTransfer_SILC/Output.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/client/Client.h"

namespace Kestrova {
namespace {

using silc::client::kChannelModePrivateKey;
constexpr std::uint32_t kFounderOrOperator = silc::client::kMemberModeFounder | silc::client::kMemberModeOperator;

}  // namespace

void SilcDataTransfer::ForgetChannelSecret() {
  OPENSSL_cleanse(channelSecret.data(), channelSecret.size());
  channelSecret.clear();
  channelSecret.shrink_to_fit();
}

bool SilcDataTransfer::UsePrivateKey() {
  if (!privateChannel) return true;
  const bool made = !channelSecret.empty() &&
                    client->AddChannelPrivateKey(connection, joinedChannel, silc::AsBytes(channelSecret)) != 0;
  ForgetChannelSecret();
  client->SetChannelPrivateOnly(connection, joinedChannel, true);
  if (!made) {
    WriteLine(stderr, {"MyBot: Could not make the channel's private key; no chunk will be sent"});
    return true;
  }
  if ((joinedChannel->mode & kChannelModePrivateKey) != 0) return true;
  if ((silc::client::MemberModeOf(*joinedChannel, connection->LocalId()) & kFounderOrOperator) == 0) return true;
  modeCommand = client->SetChannelMode(connection, joinedChannel, joinedChannel->mode | kChannelModePrivateKey);
  return modeCommand == 0;
}

bool SilcDataTransfer::ChannelIsPrivateEnough() {
  return KeptPrivate("its private-key mode is not set, and this instance cannot set it");
}

// An operator who cleared the mode meant it: the instance does not set it again, it holds its chunks back.
void SilcDataTransfer::OnChannelModeChange() {
  if (joinedChannel != nullptr) KeptPrivate("its private-key mode was cleared");
}

bool SilcDataTransfer::KeptPrivate(std::string_view why) {
  if (!privateChannel) return true;
  if ((joinedChannel->mode & kChannelModePrivateKey) != 0) {
    saidNotPrivate = false;
    return true;
  }
  if (!saidNotPrivate) WriteLine(stderr, {"MyBot: Chunks not sent: the channel is not private (", why, ")"});
  saidNotPrivate = true;
  return false;
}

}  // namespace Kestrova
