// SPDX-License-Identifier: Apache-2.0
#include "silc/core/Hash.h"

#include <openssl/evp.h>

#include <memory>

namespace silc {

std::optional<Hash> Hash::ByName(std::string_view silcName) {
  if (silcName == "sha256") return Hash("sha256", EVP_sha256());
  if (silcName == "sha1") return Hash("sha1", EVP_sha1());
  if (silcName == "md5") return Hash("md5", EVP_md5());
  return std::nullopt;
}

std::size_t Hash::Size() const { return static_cast<std::size_t>(EVP_MD_get_size(md_)); }

Bytes Hash::Digest(std::initializer_list<ByteView> parts) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  Bytes out(Size());
  unsigned int len = 0;
  EVP_DigestInit_ex(ctx.get(), md_, nullptr);
  for (ByteView part : parts) EVP_DigestUpdate(ctx.get(), part.data(), part.size());
  EVP_DigestFinal_ex(ctx.get(), out.data(), &len);
  out.resize(len);
  return out;
}

}  // namespace silc
