// SPDX-License-Identifier: Apache-2.0
// Owning handles for the OpenSSL objects the key and key-exchange code uses, and big-number conversions.
#pragma once

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>

#include "silc/core/Bytes.h"

namespace silc::keys {

template <class T, void (*Free)(T*)>
struct OpenSslFree {
  void operator()(T* p) const { Free(p); }
};

using PkeyPtr = std::unique_ptr<EVP_PKEY, OpenSslFree<EVP_PKEY, EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, OpenSslFree<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using BignumPtr = std::unique_ptr<BIGNUM, OpenSslFree<BIGNUM, BN_clear_free>>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, OpenSslFree<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using ParamsPtr = std::unique_ptr<OSSL_PARAM, OpenSslFree<OSSL_PARAM, OSSL_PARAM_free>>;

// Unsigned big-endian with no leading zero bytes (zero is the empty string), as SILC encodes integers.
inline Bytes BignumBytes(const BIGNUM* bn) {
  Bytes out(static_cast<std::size_t>(BN_num_bytes(bn)));
  BN_bn2bin(bn, out.data());
  return out;
}

inline BignumPtr BytesBignum(ByteView bytes) {
  return BignumPtr(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

// A named integer parameter of a key (e.g. "n", "e", "pub"), minimal big-endian; empty when absent.
inline Bytes KeyParam(const EVP_PKEY* key, const char* name) {
  BIGNUM* bn = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) return {};
  BignumPtr owned(bn);
  return BignumBytes(bn);
}

// Drops leading zero bytes, giving the minimal encoding of the same number.
inline Bytes Minimal(ByteView bytes) {
  std::size_t skip = 0;
  while (skip < bytes.size() && bytes[skip] == 0) ++skip;
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
}

}  // namespace silc::keys
