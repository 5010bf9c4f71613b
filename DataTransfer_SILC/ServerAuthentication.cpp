// SPDX-License-Identifier: Apache-2.0
// Connection authentication towards a server that admits only some clients: by a passphrase it shares with them,
// or by their public keys.
#include "DataTransfer_SILC/KeyFiles.h"
#include "DataTransfer_SILC/Output.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"

namespace Kestrova {

using silc::client::AuthMethod;

void SilcDataTransfer::AnswerAuthentication(AuthMethod requested, silc::client::AuthMethodCompletion completion,
                                            void* context) {
  authenticatedWith = requested;
  if (requested == AuthMethod::Passphrase && serverPassphrase.Empty()) {
    WriteLine(stderr, {"MyBot: The server asks for a passphrase; give it in the server-passphrase setting"});
    completion(false, AuthMethod::None, {}, context);
  } else {
    // The library signs with the key pair for the public-key method; the passphrase goes only where it is asked.
    const silc::ByteView data = requested == AuthMethod::Passphrase ? serverPassphrase.View() : silc::ByteView{};
    completion(true, requested, data, context);
  }
  // A session that reconnects answers again on every connection: it keeps the passphrase until Stop.
  if (!reconnect) serverPassphrase.Wipe();
}

void SilcDataTransfer::SayAuthenticationRefused() const {
  if (authenticatedWith == AuthMethod::Passphrase) {
    WriteLine(stderr, {"MyBot: The server refused the passphrase of the server-passphrase setting"});
  } else if (authenticatedWith == AuthMethod::PublicKey) {
    WriteLine(stderr, {"MyBot: The server refused this instance's public key ", KeyPairIn(keyDirectory).publicKey,
                       "; it must be among the server's allowed keys"});
  } else {
    WriteLine(stderr, {"MyBot: The server refused the connection without authentication"});
  }
}

}  // namespace Kestrova
