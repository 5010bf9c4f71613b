// SPDX-License-Identifier: Apache-2.0
// Bringing the SILC session up and serving it: the client with the user's names and the key pair from the host's
// key directory, and the connection to the configured server.
#include <cstdio>

#include "ContainerImplementations/ObjectBaseList.h"
#include "DataTransfer_SILC/ChannelName.h"
#include "DataTransfer_SILC/KeyFiles.h"
#include "DataTransfer_SILC/Operations.h"
#include "DataTransfer_SILC/Output.h"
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
  if (StartClient()) return true;
  // A client left over from a failed attempt is not used again: the next attempt makes a new one.
  delete client;
  client = nullptr;
  return false;
}

bool SilcDataTransfer::StartClient() {
  client = silc::client::Client::Create(ClientOperationsTable(), nullptr, this).release();
  client->SetUserName(silc::client::UserName());
  client->SetHostName(silc::client::HostName());
  client->SetRealName(silc::client::RealName());
  if (!client->Init()) {
    std::perror("Could not init client");
    return false;
  }
  return LoadKeys() && Connect();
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

bool SilcDataTransfer::Connect() {
  const auto address = ParseServerAddress(server);
  if (!address) {
    WriteLine(stderr, {"MyBot: Bad server setting \"", server, "\": give host, host:port or [address]:port"});
    return false;
  }
  serverAddress = *address;
  client->ConnectToServer(serverAddress.host, serverAddress.port, this);
  started = true;
  return true;
}

void SilcDataTransfer::RunSchedulerPass() {
  if (!started || stopped || client == nullptr) return;
  inPass = true;
  client->RunOnce();
  inPass = false;
  ExpireAssemblies();
  ReleaseStoppedClient();
}

void SilcDataTransfer::ReleaseStoppedClient() {
  if (!stopped || inPass || client == nullptr) return;
  delete client;
  client = nullptr;
  connection = nullptr;
  joinedChannel = nullptr;
}

}  // namespace Kestrova
