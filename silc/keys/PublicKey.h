// SPDX-License-Identifier: Apache-2.0
// RSA public keys in the SILC public key format, and the PKCS#1 v1.5 signatures SILC uses with them.
#pragma once

#include <memory>
#include <string>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"
#include "silc/keys/Identifier.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace silc::keys {

class PublicKey {
 public:
  // Reads the SILC public key blob: u32 length of the rest (the whole length is also accepted), u16 + "rsa",
  // u16 + identifier, u32 + e, u32 + n. Every length is checked; trailing bytes are refused.
  static Result<PublicKey> FromBlob(ByteView blob);
  // The key of an RSA EVP key (public or private) with the given owner.
  static Result<PublicKey> FromEvp(std::shared_ptr<EVP_PKEY> key, const Identifier& identifier);

  const Bytes& Blob() const { return blob_; }  // with its 4-byte length prefix, as key payloads and files carry it
  const Identifier& Owner() const { return owner_; }
  Bytes Fingerprint() const;  // SHA-1 over the whole blob
  std::size_t ModulusSize() const;
  Bytes Modulus() const;
  Bytes Exponent() const;

  // PKCS#1 v1.5 block type 1 over the raw data, without DigestInfo: the form version 1 keys use.
  bool Verify(ByteView data, ByteView signature) const;

  bool operator==(const PublicKey& other) const { return blob_ == other.blob_; }

  const std::shared_ptr<EVP_PKEY>& Evp() const { return key_; }

 private:
  PublicKey(std::shared_ptr<EVP_PKEY> key, Identifier owner, Bytes blob)
      : key_(std::move(key)), owner_(std::move(owner)), blob_(std::move(blob)) {}

  std::shared_ptr<EVP_PKEY> key_;
  Identifier owner_;
  Bytes blob_;
};

// "1A2B 3C4D ...": a fingerprint in upper-case hexadecimal, in groups of four digits.
std::string FingerprintText(ByteView fingerprint);

// An RSA key from its modulus and public exponent (minimal big-endian).
Result<std::shared_ptr<EVP_PKEY>> RsaPublicEvp(ByteView n, ByteView e);

}  // namespace silc::keys
