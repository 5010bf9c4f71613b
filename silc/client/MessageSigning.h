// Signatures of the channel messages this client sends with the signed flag.
#pragma once

#include <string_view>

#include "silc/keys/KeyPair.h"
#include "silc/wire/ChannelMessage.h"

namespace silc::client {

// A version 1 key's signature names no hash, so a verifier can only assume the protocol's default for such
// signatures: the signed bytes are hashed with SHA-1, and the digest is signed with PKCS#1 v1.5 without DigestInfo.
constexpr std::string_view kMessageSignatureHash = "sha1";

// Signs as pair, carrying its public key blob (type 1, SILC public key) in every message so that any member can
// verify without asking for the key. pair must outlive the signer.
wire::MessageSigner MessageSignerFor(const keys::KeyPair& pair);

}  // namespace silc::client
