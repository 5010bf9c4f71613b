// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/KeyPair.h"

#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include "silc/keys/OpenSsl.h"

namespace silc::keys {

Result<Bytes> PrivateKey::Sign(ByteView data) const {
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr));
  std::size_t size = static_cast<std::size_t>(EVP_PKEY_get_size(key_.get()));
  Bytes sig(size);
  std::size_t len = sig.size();
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_sign(ctx.get(), sig.data(), &len, data.data(), data.size()) != 1)
    return Error{"could not compute the signature (data too long for the key?)"};
  sig.resize(len);
  sig.insert(sig.begin(), size - len, 0);
  return sig;
}

Result<KeyPair> KeyPair::Generate(const Identifier& owner, unsigned bits) {
  if (bits < 1024 || bits > 8192) return Error{"RSA key size must be 1024 to 8192 bits"};
  EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(bits));
  if (!raw) return Error{"RSA key generation failed"};
  std::shared_ptr<EVP_PKEY> key(raw, EVP_PKEY_free);
  auto pub = PublicKey::FromEvp(key, owner);
  if (!pub) return pub.TakeError();
  return KeyPair(std::move(*pub), PrivateKey(key));
}

Result<KeyPair> KeyPair::Join(PublicKey publicKey, PrivateKey privateKey) {
  const EVP_PKEY* priv = privateKey.Evp().get();
  if (publicKey.Modulus() != KeyParam(priv, OSSL_PKEY_PARAM_RSA_N) ||
      publicKey.Exponent() != KeyParam(priv, OSSL_PKEY_PARAM_RSA_E))
    return Error{"the public and private key files do not belong to the same key"};
  return KeyPair(std::move(publicKey), std::move(privateKey));
}

}  // namespace silc::keys
