// SPDX-License-Identifier: Apache-2.0
// The exchange hashes and the processing of key material into session keys.
#pragma once

#include "silc/core/Bytes.h"
#include "silc/core/Hash.h"
#include "silc/core/KeyMaterial.h"

namespace silc::ske {

// HASH_i = hash(initiator's start payload as sent | initiator's public key blob | e): what the initiator signs.
Bytes InitiatorHash(const Hash& hash, ByteView startPayload, ByteView initiatorKey, ByteView e);

// HASH = hash(initiator's start payload | responder's key | initiator's key | e | f | K); the responder signs it.
// A re-key with new Diffie-Hellman values has no start payload, and either key may be absent (empty).
Bytes ExchangeHash(const Hash& hash, ByteView startPayload, ByteView responderKey, ByteView initiatorKey, ByteView e,
                   ByteView f, ByteView k);

// The six values from D (K | HASH after a key exchange): IVs are the first 16 bytes of hash(0|D) and hash(1|D),
// encryption keys hash(2|D) and hash(3|D) expanded to the cipher's key length, HMAC keys the full hash(4|D) and
// hash(5|D). Names are from the initiator's view. ctrNonce is left for the caller.
KeyMaterial ProcessKeyMaterial(const Hash& hash, ByteView d, std::size_t keyLength, std::string cipher,
                               std::string hmac);

// The session keys of a finished exchange: D = K | HASH, CTR nonce from HASH.
KeyMaterial ExchangeKeyMaterial(const Hash& hash, ByteView k, ByteView exchangeHash, std::size_t keyLength,
                                std::string cipher, std::string hmac);

// The 256-bit cipher key of a channel private key made from a shared secret (the passphrase's bytes): the
// sending encryption key of the processing above, with SHA-1 and D = secret, where, as the deployed clients do it,
// each hash output is cut to 16 bytes (the HMAC key length they ask for) before the next one is formed, so
// key = hash(2 | S)[0..16) | hash(S | hash(2 | S)[0..16))[0..16). The channel HMAC key is then derived from
// this key as for any channel key.
Bytes ChannelPrivateKey(ByteView secret);

// First four bytes of data, or of hash(IV[0..7]) for the per-direction nonces after a re-key.
Bytes CtrNonce(ByteView exchangeHash);
Bytes RekeyCtrNonce(const Hash& hash, ByteView iv);

}  // namespace silc::ske
