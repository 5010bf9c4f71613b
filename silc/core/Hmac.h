// SPDX-License-Identifier: Apache-2.0
// Keyed MACs by their SILC names (hmac-sha256-96, hmac-sha1-96, hmac-sha256, hmac-sha1), through EVP_MAC.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"

typedef struct evp_mac_ctx_st EVP_MAC_CTX;

namespace silc {

class Hmac {
 public:
  static constexpr std::size_t kMaxMacLength = 32;

  // MAC length in bytes (after truncation) for a supported name, nullopt otherwise.
  static std::optional<std::size_t> MacLength(std::string_view silcName);
  // The SILC hash name the HMAC is built on ("sha256", "sha1"), nullopt for unsupported names.
  static std::optional<std::string_view> HashName(std::string_view silcName);

  static Result<Hmac> Create(std::string_view silcName, ByteView key);

  Hmac(Hmac&&) noexcept;
  Hmac& operator=(Hmac&&) noexcept;
  ~Hmac();

  std::string_view Name() const { return name_; }
  std::size_t Length() const { return length_; }

  // MAC of the concatenation of the parts, truncated; out holds at least Length() bytes.
  void Compute(std::initializer_list<ByteView> parts, std::uint8_t* out);
  Bytes Compute(std::initializer_list<ByteView> parts);
  // Constant-time comparison of the truncated MAC with mac (which must have exactly Length() bytes).
  bool Verify(std::initializer_list<ByteView> parts, ByteView mac);

 private:
  Hmac(std::string_view name, std::size_t length, EVP_MAC_CTX* ctx);

  std::string_view name_;
  std::size_t length_;
  std::unique_ptr<EVP_MAC_CTX, void (*)(EVP_MAC_CTX*)> ctx_;
};

}  // namespace silc
