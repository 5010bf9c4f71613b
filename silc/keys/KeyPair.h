// SPDX-License-Identifier: Apache-2.0
// RSA key pairs: generation, the private half, and signing.
#pragma once

#include <memory>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"
#include "silc/keys/Identifier.h"
#include "silc/keys/PublicKey.h"

namespace silc::keys {

// The RSA private key with all its CRT values.
class PrivateKey {
 public:
  explicit PrivateKey(std::shared_ptr<EVP_PKEY> key) : key_(std::move(key)) {}

  // PKCS#1 v1.5 block type 1 over the raw data (no DigestInfo), as long as the modulus, left-padded with zeros.
  Result<Bytes> Sign(ByteView data) const;

  const std::shared_ptr<EVP_PKEY>& Evp() const { return key_; }

 private:
  std::shared_ptr<EVP_PKEY> key_;
};

class KeyPair {
 public:
  static constexpr unsigned kDefaultBits = 2048;

  static Result<KeyPair> Generate(const Identifier& owner, unsigned bits = kDefaultBits);
  // Joins halves read from separate files; fails when they are not the same key.
  static Result<KeyPair> Join(PublicKey publicKey, PrivateKey privateKey);

  const PublicKey& Public() const { return public_; }
  const PrivateKey& Private() const { return private_; }
  Result<Bytes> Sign(ByteView data) const { return private_.Sign(data); }

 private:
  KeyPair(PublicKey pub, PrivateKey priv) : public_(std::move(pub)), private_(std::move(priv)) {}

  PublicKey public_;
  PrivateKey private_;
};

}  // namespace silc::keys
