// SPDX-License-Identifier: Apache-2.0
// Signatures of channel and private messages: made for the messages this client sends with the signed flag,
// checked for those it receives.
#pragma once

#include <string_view>

#include "silc/client/Client.h"
#include "silc/keys/KeyPair.h"
#include "silc/wire/ChannelMessage.h"

namespace silc::client {

// A version 1 key's signature names no hash, so a verifier can only assume the protocol's default for such
// signatures: the signed bytes are hashed with SHA-1, and the digest is signed with PKCS#1 v1.5 without DigestInfo.
constexpr std::string_view kMessageSignatureHash = "sha1";

// Signs as pair, carrying its public key blob (type 1, SILC public key) in every message so that any member can
// verify without asking for the key. pair must outlive the signer.
wire::MessageSigner MessageSignerFor(const keys::KeyPair& pair);

// Verified when the signature is senderKey's over the signed bytes; Failed when it is not, when the message
// names another key type, or when it carries a key other than senderKey.
SignatureStatus VerifyMessage(const keys::PublicKey& senderKey, const wire::MessageSignature& signature);

}  // namespace silc::client
