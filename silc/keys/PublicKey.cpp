// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/PublicKey.h"

#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include "silc/core/Hash.h"
#include "silc/keys/OpenSsl.h"

namespace silc::keys {
namespace {

// Largest modulus accepted from outside: keeps a hostile key from costing unbounded work.
constexpr std::size_t kMaxModulusBytes = 1024;

Bytes EncodeBlob(std::string_view identifier, ByteView e, ByteView n) {
  Bytes body;
  ByteWriter(body).Len16(std::string_view("rsa")).Len16(identifier).Len32(e).Len32(n);
  Bytes blob;
  ByteWriter(blob).Len32(body);
  return blob;
}

// The blob without its length prefix; the prefix counts the rest, or (also accepted) the whole blob.
Result<ByteView> BlobBody(ByteView blob) {
  ByteReader reader(blob);
  std::uint32_t total = 0;
  if (!reader.U32(total)) return Error{"public key too short"};
  if (total != blob.size() - 4 && total != blob.size()) return Error{"public key length field does not match"};
  return reader.Rest();
}

}  // namespace

Result<std::shared_ptr<EVP_PKEY>> RsaPublicEvp(ByteView n, ByteView e) {
  BignumPtr bn = BytesBignum(n), be = BytesBignum(e);
  ParamBldPtr bld(OSSL_PARAM_BLD_new());
  if (!bn || !be || !bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, bn.get()) ||
      !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, be.get()))
    return Error{"out of memory building an RSA key"};
  ParamsPtr params(OSSL_PARAM_BLD_to_param(bld.get()));
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
    return Error{"the RSA public key values are not usable"};
  return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

Result<PublicKey> PublicKey::FromBlob(ByteView blob) {
  auto body = BlobBody(blob);
  if (!body) return body.TakeError();
  ByteReader reader(*body);
  ByteView alg, ident, e, n;
  reader.Len16(alg) && reader.Len16(ident) && reader.Len32(e) && reader.Len32(n);
  if (!reader.AtEnd()) return Error{"malformed public key"};
  if (AsText(alg) != "rsa") return Error{"unsupported public key algorithm \"" + std::string(AsText(alg)) + "\""};
  if (n.empty() || n.size() > kMaxModulusBytes || e.empty() || e.size() > 8)
    return Error{"RSA public key with an unusable modulus or exponent"};
  auto owner = Identifier::Decode(AsText(ident));
  if (!owner) return owner.TakeError();
  auto key = RsaPublicEvp(n, e);
  if (!key) return key.TakeError();
  return PublicKey(std::move(*key), std::move(*owner), Bytes(blob.begin(), blob.end()));
}

Result<PublicKey> PublicKey::FromEvp(std::shared_ptr<EVP_PKEY> key, const Identifier& identifier) {
  if (!key || EVP_PKEY_is_a(key.get(), "RSA") != 1) return Error{"not an RSA key"};
  if (identifier.userName.empty() || identifier.hostName.empty())
    return Error{"a key identifier needs a user name and a host name"};
  Bytes n = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_N), e = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_E);
  Bytes blob = EncodeBlob(identifier.Encode(), e, n);
  return PublicKey(std::move(key), identifier, std::move(blob));
}

Bytes PublicKey::Fingerprint() const { return Hash::ByName("sha1")->Digest(blob_); }

std::size_t PublicKey::ModulusSize() const { return static_cast<std::size_t>(EVP_PKEY_get_size(key_.get())); }

Bytes PublicKey::Modulus() const { return KeyParam(key_.get(), OSSL_PKEY_PARAM_RSA_N); }

Bytes PublicKey::Exponent() const { return KeyParam(key_.get(), OSSL_PKEY_PARAM_RSA_E); }

bool PublicKey::Verify(ByteView data, ByteView signature) const {
  std::size_t size = ModulusSize();
  if (signature.empty() || signature.size() > size) return false;
  Bytes padded(size - signature.size(), 0);
  padded.insert(padded.end(), signature.begin(), signature.end());
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr));
  return ctx && EVP_PKEY_verify_init(ctx.get()) == 1 &&
         EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1 &&
         EVP_PKEY_verify(ctx.get(), padded.data(), padded.size(), data.data(), data.size()) == 1;
}

std::string FingerprintText(ByteView fingerprint) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < fingerprint.size(); ++i) {
    if (i > 0 && i % 2 == 0) text += ' ';
    text += kDigits[fingerprint[i] >> 4];
    text += kDigits[fingerprint[i] & 0xF];
  }
  return text;
}

}  // namespace silc::keys
