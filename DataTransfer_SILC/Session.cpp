// SPDX-License-Identifier: Apache-2.0
// Bringing the SILC session up and serving it: the session with its servers and channel, a client with the user's
// names and the key pair from the host's key directory.
#include <cstdio>

#include "ContainerImplementations/ObjectBaseList.h"
#include "DataTransfer_SILC/ChannelName.h"
#include "DataTransfer_SILC/ChunkAssembly.h"
#include "DataTransfer_SILC/KeyFiles.h"
#include "DataTransfer_SILC/Output.h"
#include "DataTransfer_SILC/SessionEvents.h"
#include "DataTransfer_SILC/Settings.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/client/Client.h"

namespace Kestrova {
namespace {

constexpr unsigned kKeyBits = 2048;

}  // namespace

bool SilcDataTransfer::BringUp() {
  if (channelRefused || keysRefused) return false;
  if (channelName.empty()) channelName = DefaultChannelName();
  if (!trustedKeysDirectory.empty() && !trustedKeys) trustedKeys = TrustedKeys::Load(trustedKeysDirectory);
  if (!silc::client::LibraryInit()) return false;
  if (StartSession()) return true;
  // A session left over from a failed attempt is not used again: the next attempt makes a new one.
  session.reset();
  client = nullptr;
  return false;
}

void SilcDataTransfer::MakeSession() {
  silc::client::ChannelSession::Settings settings;
  // Configure took only fallback servers that read; the server setting is read at the bring-up.
  if (auto address = silc::client::ParseServerAddress(server)) settings.servers.push_back(*address);
  for (const std::string& text : fallbackServers) settings.servers.push_back(*silc::client::ParseServerAddress(text));
  settings.channel = channelName;
  settings.reconnect = reconnect;
  settings.maxAwayBytes = Installation().maxQueueBytes;
  settings.assembly = ChunkAssemblyLimits(Installation().maxChunkBytes);
  if (!events_) events_ = std::make_unique<TransferEvents>(*this);
  session = std::make_unique<silc::client::ChannelSession>(std::move(settings), *events_);
  client = &session->GetClient();
}

bool SilcDataTransfer::StartSession() {
  MakeSession();
  client->SetUserName(silc::client::UserName());
  client->SetHostName(silc::client::HostName());
  client->SetRealName(silc::client::RealName());
  client->SetNickname(ownNickname);
  if (!client->Init()) {
    std::perror("Could not init client");
    return false;
  }
  if (!LoadKeys()) return false;
  if (!silc::client::ParseServerAddress(server)) {
    WriteLine(stderr, {"MyBot: Bad server setting \"", server, "\": give host, host:port or [address]:port"});
    return false;
  }
  if (!channelSecret.empty()) session->SetChannelSecret(silc::AsBytes(channelSecret));
  ForgetChannelSecret();
  session->Start();
  started = true;
  return true;
}

bool SilcDataTransfer::LoadKeys() {
  KIDirectoryProvider* keys = FindHostObject();
  const char* directory = keys != nullptr ? keys->GetDirectory() : nullptr;
  if (directory == nullptr) {
    WriteLine(stderr, {"MyBot: The host offers no key directory"});
    return false;
  }
  keyDirectory = directory;
  const KeyPairPaths paths = KeyPairIn(keyDirectory);
  auto loaded = client->LoadOrCreateKeyPair(paths.publicKey, paths.privateKey, Installation().keyPassphrase, kKeyBits);
  if (loaded) {
    if (!loaded->warning.empty() && !keyWarningGiven) {
      WriteLine(stderr, {"MyBot: Warning: ", loaded->warning});
      keyWarningGiven = true;
    }
    return true;
  }
  const silc::keys::KeyFileError& error = loaded.GetError();
  if (error.fault != silc::keys::KeyFileFault::NotSaved) {
    // A pair that exists is this instance's identity: it is never replaced, the user decides what to do. Like a
    // connection that could not be made, the session has failed for good: nothing changes until the user acts
    // and the host starts again.
    WriteLine(stderr, {"MyBot: Could not load the key pair: ",
                       silc::keys::DescribeKeyPairFailure(error, paths.publicKey, paths.privateKey,
                                                          "set KSS_SILC_PASSPHRASE")});
    progress = -1.0f;
    keysRefused = true;
    return false;
  }
  WriteLine(stdout, {"MyBot: ", error.message});
  WriteLine(stderr, {"Could not generated key pair"});
  return false;
}

void SilcDataTransfer::RunSchedulerPass() {
  if (!started || stopped || !session) return;
  inPass = true;
  session->RunOnce();
  inPass = false;
  ReleaseStoppedSession();
}

void SilcDataTransfer::ReleaseStoppedSession() {
  if (!stopped || inPass || !session) return;
  session.reset();
  client = nullptr;
  connection = nullptr;
  joinedChannel = nullptr;
}

}  // namespace Kestrova
