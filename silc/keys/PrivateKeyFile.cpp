// SPDX-License-Identifier: Apache-2.0
#include <openssl/core_names.h>
#include <openssl/crypto.h>

#include <array>

#include "silc/core/Hash.h"
#include "silc/core/Random.h"
#include "silc/keys/KeyFiles.h"
#include "silc/keys/OpenSsl.h"

namespace silc::keys {
namespace {

constexpr std::string_view kHeader = "-----BEGIN SILC PRIVATE KEY-----\n";
constexpr std::string_view kFooter = "\n-----END SILC PRIVATE KEY-----\n";
constexpr std::uint32_t kMagic = 0x738DF531;
constexpr std::uint32_t kKeyVersion1 = 0x82171273;
constexpr std::size_t kMacLength = 12;
constexpr std::size_t kBlock = 16;

// The RSA values in the order the file stores them: e, n, d, dP, dQ, qP, p, q.
constexpr std::array<const char*, 8> kRsaParams = {
    OSSL_PKEY_PARAM_RSA_E,         OSSL_PKEY_PARAM_RSA_N,         OSSL_PKEY_PARAM_RSA_D,
    OSSL_PKEY_PARAM_RSA_EXPONENT1, OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1,
    OSSL_PKEY_PARAM_RSA_FACTOR1,   OSSL_PKEY_PARAM_RSA_FACTOR2,
};

struct FileKeys {
  Bytes cipherKey;  // SHA1(P)[0..15] || SHA1(P || SHA1(P)[0..15])[0..15]
  Bytes macKey;     // SHA1(P)[0..15]
};

FileKeys DeriveFileKeys(std::string_view passphrase) {
  Hash sha1 = *Hash::ByName("sha1");
  Bytes k1 = sha1.Digest(AsBytes(passphrase));
  Bytes macKey(k1.begin(), k1.begin() + 16);
  Bytes k2 = sha1.Digest({AsBytes(passphrase), macKey});
  Bytes cipherKey = macKey;
  cipherKey.insert(cipherKey.end(), k2.begin(), k2.begin() + 16);
  return {cipherKey, macKey};
}

// AES-256-CBC with an all-zero IV and no padding of its own; the data is a whole number of blocks.
Bytes AesCbc(ByteView key, ByteView data, bool encrypt) {
  std::unique_ptr<EVP_CIPHER_CTX, OpenSslFree<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>> ctx(EVP_CIPHER_CTX_new());
  std::array<std::uint8_t, kBlock> iv{};
  Bytes out(data.size());
  int len = 0;
  EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  EVP_CipherUpdate(ctx.get(), out.data(), &len, data.data(), static_cast<int>(data.size()));
  return out;
}

Bytes Mac(ByteView key, ByteView data) {
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> out{};
  std::size_t len = 0;
  EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA1", nullptr, key.data(), key.size(), data.data(), data.size(), out.data(),
            out.size(), &len);
  return Bytes(out.begin(), out.begin() + kMacLength);
}

Bytes EncodeInnerKey(const PrivateKey& key) {
  Bytes inner;
  ByteWriter writer(inner);
  writer.Len16(std::string_view("rsa")).U32(kKeyVersion1);
  for (const char* name : kRsaParams) writer.Len32(KeyParam(key.Evp().get(), name));
  return inner;
}

KeyFileError Damaged(std::string message) { return KeyFileError{std::move(message), KeyFileFault::Damaged}; }

KeyFileResult<PrivateKey> DecodeInnerKey(ByteView inner) {
  ByteReader reader(inner);
  ByteView alg;
  std::uint32_t version = 0;
  reader.Len16(alg) && reader.U32(version);
  if (!reader.Ok() || AsText(alg) != "rsa")
    return KeyFileError{"the private key file holds no RSA key", KeyFileFault::NotAKeyFile};
  if (version != kKeyVersion1) return KeyFileError{"unsupported private key version", KeyFileFault::NotAKeyFile};
  ParamBldPtr bld(OSSL_PARAM_BLD_new());
  std::vector<BignumPtr> values;
  for (const char* name : kRsaParams) {
    ByteView value;
    if (!reader.Len32(value) || value.empty()) return Damaged("damaged private key");
    values.push_back(BytesBignum(value));
    if (!values.back() || !OSSL_PARAM_BLD_push_BN(bld.get(), name, values.back().get()))
      return Damaged("out of memory reading the private key");
  }
  ParamsPtr params(OSSL_PARAM_BLD_to_param(bld.get()));
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1)
    return Damaged("the private key values are not usable");
  std::shared_ptr<EVP_PKEY> owned(key, EVP_PKEY_free);
  PkeyCtxPtr check(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  if (!check || EVP_PKEY_pairwise_check(check.get()) != 1) return Damaged("the private key values do not agree");
  return PrivateKey(std::move(owned));
}

}  // namespace

Bytes EncodePrivateKeyFile(const PrivateKey& key, std::string_view passphrase) {
  Bytes inner = EncodeInnerKey(key);
  Bytes plain;
  ByteWriter(plain).Len32(inner);
  Bytes padding = RandomBytes(kBlock + (kBlock - plain.size() % kBlock));
  plain.insert(plain.end(), padding.begin(), padding.end());
  FileKeys keys = DeriveFileKeys(passphrase);

  Bytes blob;
  ByteWriter(blob).U32(kMagic).Raw(AesCbc(keys.cipherKey, plain, true));
  Bytes mac = Mac(keys.macKey, blob);
  OPENSSL_cleanse(inner.data(), inner.size());
  OPENSSL_cleanse(plain.data(), plain.size());

  Bytes file;
  ByteWriter(file).Raw(kHeader).Raw(blob).Raw(mac).Raw(kFooter);
  return file;
}

KeyFileResult<PrivateKey> DecodePrivateKeyFile(ByteView file, std::string_view passphrase) {
  if (!AsText(file).starts_with(kHeader))
    return KeyFileError{"not a SILC private key file (header missing)", KeyFileFault::NotAKeyFile};
  if (file.size() < kHeader.size() + kFooter.size() + 4 + kBlock + kMacLength)
    return Damaged("damaged SILC private key file (cut short)");
  ByteView blob = file.subspan(kHeader.size(), file.size() - kHeader.size() - kFooter.size());
  ByteView body = blob.first(blob.size() - kMacLength), mac = blob.last(kMacLength);
  ByteReader reader(body);
  std::uint32_t magic = 0;
  reader.U32(magic);
  if (magic != kMagic) return KeyFileError{"not a SILC private key file (bad magic)", KeyFileFault::NotAKeyFile};
  FileKeys keys = DeriveFileKeys(passphrase);
  Bytes expected = Mac(keys.macKey, body);
  if (CRYPTO_memcmp(expected.data(), mac.data(), kMacLength) != 0)
    return KeyFileError{"wrong passphrase for the private key file, or the file is damaged",
                        KeyFileFault::WrongPassphrase};
  ByteView cipherText = reader.Rest();
  if (cipherText.size() % kBlock != 0) return Damaged("damaged private key file");
  Bytes plain = AesCbc(keys.cipherKey, cipherText, false);
  ByteReader plainReader(plain);
  ByteView inner;
  auto key =
      plainReader.Len32(inner) ? DecodeInnerKey(inner) : KeyFileResult<PrivateKey>(Damaged("damaged private key"));
  OPENSSL_cleanse(plain.data(), plain.size());
  return key;
}

}  // namespace silc::keys
