// SPDX-License-Identifier: Apache-2.0
// The Diffie-Hellman groups of the key exchange and one side's ephemeral key in such a group.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace silc::ske {

class DhGroup {
 public:
  // "diffie-hellman-group2" (1536-bit MODP) or "diffie-hellman-group1" (1024-bit); nullopt for any other name.
  static std::optional<DhGroup> ByName(std::string_view name);

  std::string_view Name() const { return name_; }
  ByteView Prime() const { return prime_; }

 private:
  DhGroup(std::string_view name, ByteView prime) : name_(name), prime_(prime) {}

  std::string_view name_;
  ByteView prime_;
};

// A fresh private exponent x and its public value g^x mod p.
class DhKey {
 public:
  static Result<DhKey> Generate(const DhGroup& group);

  const Bytes& PublicValue() const { return public_; }  // minimal big-endian
  // The shared secret from the peer's public value, minimal big-endian. Values outside 2..p-2 are refused.
  Result<Bytes> SharedSecret(ByteView peerPublic) const;

 private:
  DhKey(std::shared_ptr<EVP_PKEY> key, Bytes pub, DhGroup group)
      : key_(std::move(key)), public_(std::move(pub)), group_(group) {}

  std::shared_ptr<EVP_PKEY> key_;
  Bytes public_;
  DhGroup group_;
};

}  // namespace silc::ske
