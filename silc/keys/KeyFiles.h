// SPDX-License-Identifier: Apache-2.0
// The key files of SILC software: the armored base64 ".pub" file and the encrypted binary ".prv" file.
#pragma once

#include <string>
#include <string_view>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"
#include "silc/keys/KeyFileError.h"
#include "silc/keys/KeyPair.h"
#include "silc/keys/PublicKey.h"

namespace silc::keys {

// "-----BEGIN SILC PUBLIC KEY-----\n", the blob in base64 broken after every 71 characters, then
// "\n-----END SILC PUBLIC KEY-----\n".
std::string EncodePublicKeyFile(const PublicKey& key);
// The header must match exactly; the footer is cut off by its length. Base64 is tried first, then binary.
KeyFileResult<PublicKey> DecodePublicKeyFile(ByteView file);

// The binary private key file: magic, AES-256-CBC over length, key and padding, HMAC-SHA1-96. The passphrase
// (possibly empty, which is handled like any other) derives the cipher and MAC keys.
Bytes EncodePrivateKeyFile(const PrivateKey& key, std::string_view passphrase);
// A wrong passphrase and a damaged file both fail the MAC check and are refused.
KeyFileResult<PrivateKey> DecodePrivateKeyFile(ByteView file, std::string_view passphrase);

KeyFileResult<PublicKey> LoadPublicKey(const std::string& path);
Status SavePublicKey(const std::string& path, const PublicKey& key);

// The private key file is created with owner-only permissions; both files are replaced atomically.
Status SaveKeyPair(const KeyPair& pair, const std::string& publicPath, const std::string& privatePath,
                   std::string_view passphrase);
KeyFileResult<KeyPair> LoadKeyPair(const std::string& publicPath, const std::string& privatePath,
                                   std::string_view passphrase);

}  // namespace silc::keys
