// SPDX-License-Identifier: Apache-2.0
// Message digests by their SILC algorithm names, through OpenSSL's EVP interface.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>

#include "silc/core/Bytes.h"

typedef struct evp_md_st EVP_MD;

namespace silc {

class Hash {
 public:
  // "sha256", "sha1" or "md5"; nullopt for any other name.
  static std::optional<Hash> ByName(std::string_view silcName);

  std::string_view Name() const { return name_; }
  std::size_t Size() const;
  const EVP_MD* Md() const { return md_; }

  Bytes Digest(ByteView data) const { return Digest({data}); }
  // Digest of the concatenation of the parts, without building the concatenation.
  Bytes Digest(std::initializer_list<ByteView> parts) const;

 private:
  Hash(std::string_view name, const EVP_MD* md) : name_(name), md_(md) {}

  std::string_view name_;
  const EVP_MD* md_;
};

}  // namespace silc
