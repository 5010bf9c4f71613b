// SPDX-License-Identifier: Apache-2.0
#include "silc/core/Cipher.h"

#include <openssl/evp.h>

#include <array>
#include <cstring>

namespace silc {
namespace {

struct CipherSpec {
  std::string_view name;
  CipherMode mode;
  std::size_t keySize;
  const EVP_CIPHER* (*evp)();
};

constexpr std::array kCiphers = {
    CipherSpec{"aes-256-ctr", CipherMode::Ctr, 32, EVP_aes_256_ctr},
    CipherSpec{"aes-192-ctr", CipherMode::Ctr, 24, EVP_aes_192_ctr},
    CipherSpec{"aes-128-ctr", CipherMode::Ctr, 16, EVP_aes_128_ctr},
    CipherSpec{"aes-256-cbc", CipherMode::Cbc, 32, EVP_aes_256_cbc},
    CipherSpec{"aes-192-cbc", CipherMode::Cbc, 24, EVP_aes_192_cbc},
    CipherSpec{"aes-128-cbc", CipherMode::Cbc, 16, EVP_aes_128_cbc},
};

const CipherSpec* Find(std::string_view name) {
  for (const CipherSpec& spec : kCiphers)
    if (spec.name == name) return &spec;
  return nullptr;
}

// Adds one to a 16-byte big-endian number.
void Increment128(std::uint8_t* block) {
  for (int i = 15; i >= 0 && ++block[i] == 0; --i) {
  }
}

}  // namespace

std::optional<std::size_t> Cipher::KeyLength(std::string_view silcName) {
  const CipherSpec* spec = Find(silcName);
  if (!spec) return std::nullopt;
  return spec->keySize;
}

Cipher::Cipher(std::string_view name, CipherMode mode, std::size_t keySize, EVP_CIPHER_CTX* ctx)
    : name_(name), mode_(mode), keySize_(keySize), ctx_(ctx, EVP_CIPHER_CTX_free) {}
Cipher::Cipher(Cipher&&) noexcept = default;
Cipher& Cipher::operator=(Cipher&&) noexcept = default;
Cipher::~Cipher() = default;

Result<Cipher> Cipher::ForMessages(std::string_view silcName, ByteView key, CipherDirection direction) {
  const CipherSpec* spec = Find(silcName);
  if (!spec) return Error{"unsupported cipher \"" + std::string(silcName) + "\""};
  if (key.size() != spec->keySize)
    return Error{"cipher " + std::string(silcName) + " needs a " + std::to_string(spec->keySize) +
                 "-byte key, got " + std::to_string(key.size())};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  Cipher cipher(spec->name, spec->mode, spec->keySize, ctx);
  const int enc = direction == CipherDirection::Encrypt ? 1 : 0;
  const std::uint8_t zeroIv[kBlockSize] = {};
  if (!ctx || EVP_CipherInit_ex(ctx, spec->evp(), nullptr, key.data(), zeroIv, enc) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx, 0) != 1)
    return Error{"cannot set up cipher " + std::string(silcName)};
  return cipher;
}

Result<Cipher> Cipher::ForPackets(std::string_view silcName, ByteView key, ByteView iv, ByteView ctrNonce,
                                  CipherDirection direction) {
  Result<Cipher> made = ForMessages(silcName, key, direction);
  if (!made) return made;
  Cipher& cipher = *made;
  if (cipher.mode_ == CipherMode::Cbc) {
    if (iv.size() < kBlockSize) return Error{"CBC session cipher needs a 16-byte IV"};
    cipher.SetIv(iv.data());
    return made;
  }
  if (iv.size() < 8 || ctrNonce.size() != 4) return Error{"CTR session cipher needs an 8-byte IV and a 4-byte nonce"};
  std::memcpy(cipher.nonce_, ctrNonce.data(), 4);
  for (int i = 0; i < 8; ++i) cipher.packetCounter_ = cipher.packetCounter_ << 8 | iv[i];
  return made;
}

void Cipher::SetIv(const std::uint8_t* iv16) { EVP_CipherInit_ex(ctx_.get(), nullptr, nullptr, nullptr, iv16, -1); }

void Cipher::BeginPacket() {
  if (mode_ == CipherMode::Cbc) return;
  ++packetCounter_;
  std::uint8_t block[kBlockSize];
  std::memcpy(block, nonce_, 4);
  for (int i = 0; i < 8; ++i) block[4 + i] = static_cast<std::uint8_t>(packetCounter_ >> (56 - 8 * i));
  block[12] = block[13] = block[14] = 0;
  block[15] = 1;
  SetIv(block);
}

void Cipher::BeginMessage(ByteView iv) {
  std::uint8_t block[kBlockSize];
  std::memcpy(block, iv.data(), kBlockSize);
  if (mode_ == CipherMode::Ctr) Increment128(block);
  SetIv(block);
}

bool Cipher::Apply(ByteView in, std::uint8_t* out) {
  if (in.empty()) return true;
  if (mode_ == CipherMode::Cbc && in.size() % kBlockSize != 0) return false;
  int written = 0;
  return EVP_CipherUpdate(ctx_.get(), out, &written, in.data(), static_cast<int>(in.size())) == 1 &&
         static_cast<std::size_t>(written) == in.size();
}

}  // namespace silc
