// SPDX-License-Identifier: Apache-2.0
#include "silc/core/Hmac.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>
#include <memory>

namespace silc {
namespace {

struct HmacSpec {
  std::string_view name;
  std::string_view hash;
  const char* digest;
  std::size_t length;
};

constexpr std::array kHmacs = {
    HmacSpec{"hmac-sha256-96", "sha256", "SHA256", 12},
    HmacSpec{"hmac-sha1-96", "sha1", "SHA1", 12},
    HmacSpec{"hmac-sha256", "sha256", "SHA256", 32},
    HmacSpec{"hmac-sha1", "sha1", "SHA1", 20},
};

const HmacSpec* Find(std::string_view name) {
  for (const HmacSpec& spec : kHmacs)
    if (spec.name == name) return &spec;
  return nullptr;
}

// Fetched once and freed when the program ends or the module holding this code is unloaded; the fetch makes
// OpenSSL register its own clean-up first, so this one runs before it.
EVP_MAC* HmacAlgorithm() {
  static const std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr),
                                                                      &EVP_MAC_free);
  return mac.get();
}

}  // namespace

std::optional<std::size_t> Hmac::MacLength(std::string_view silcName) {
  const HmacSpec* spec = Find(silcName);
  if (!spec) return std::nullopt;
  return spec->length;
}

std::optional<std::string_view> Hmac::HashName(std::string_view silcName) {
  const HmacSpec* spec = Find(silcName);
  if (!spec) return std::nullopt;
  return spec->hash;
}

Hmac::Hmac(std::string_view name, std::size_t length, EVP_MAC_CTX* ctx)
    : name_(name), length_(length), ctx_(ctx, EVP_MAC_CTX_free) {}
Hmac::Hmac(Hmac&&) noexcept = default;
Hmac& Hmac::operator=(Hmac&&) noexcept = default;
Hmac::~Hmac() = default;

Result<Hmac> Hmac::Create(std::string_view silcName, ByteView key) {
  const HmacSpec* spec = Find(silcName);
  if (!spec) return Error{"unsupported HMAC \"" + std::string(silcName) + "\""};
  if (key.empty()) return Error{"HMAC " + std::string(silcName) + " needs a key"};
  EVP_MAC* algorithm = HmacAlgorithm();
  EVP_MAC_CTX* ctx = algorithm ? EVP_MAC_CTX_new(algorithm) : nullptr;
  Hmac hmac(spec->name, spec->length, ctx);
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(spec->digest), 0),
      OSSL_PARAM_construct_end()};
  if (!ctx || EVP_MAC_init(ctx, key.data(), key.size(), params) != 1)
    return Error{"cannot set up HMAC " + std::string(silcName)};
  return hmac;
}

void Hmac::Compute(std::initializer_list<ByteView> parts, std::uint8_t* out) {
  std::uint8_t full[EVP_MAX_MD_SIZE];
  std::size_t fullLength = 0;
  EVP_MAC_init(ctx_.get(), nullptr, 0, nullptr);
  for (ByteView part : parts) EVP_MAC_update(ctx_.get(), part.data(), part.size());
  EVP_MAC_final(ctx_.get(), full, &fullLength, sizeof full);
  std::copy_n(full, length_, out);
  OPENSSL_cleanse(full, sizeof full);
}

Bytes Hmac::Compute(std::initializer_list<ByteView> parts) {
  Bytes out(length_);
  Compute(parts, out.data());
  return out;
}

bool Hmac::Verify(std::initializer_list<ByteView> parts, ByteView mac) {
  if (mac.size() != length_) return false;
  std::uint8_t expected[kMaxMacLength];
  Compute(parts, expected);
  return CRYPTO_memcmp(expected, mac.data(), length_) == 0;
}

}  // namespace silc
