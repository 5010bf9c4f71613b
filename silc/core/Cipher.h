// SPDX-License-Identifier: Apache-2.0
// Block ciphers by their SILC names (aes-{128,192,256}-{cbc,ctr}), through OpenSSL's EVP interface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace silc {

enum class CipherMode : std::uint8_t { Cbc, Ctr };
enum class CipherDirection : std::uint8_t { Encrypt, Decrypt };

// One keyed cipher in one direction. Two uses:
//  - session (packet) cipher: CBC chains its IV across packets; CTR builds the counter block
//    nonce(4) | 64-bit packet counter | 32-bit block counter, the packet counter starting at IV[0..7] and
//    incremented before each packet, the block counter starting at 1 for each packet;
//  - message cipher (channel messages): every message brings its own 16-byte IV; in CTR that IV is the whole
//    counter block, incremented before each block.
class Cipher {
 public:
  static constexpr std::size_t kBlockSize = 16;

  // Key length in bytes for a supported name, nullopt otherwise.
  static std::optional<std::size_t> KeyLength(std::string_view silcName);

  // iv: at least 16 bytes (CBC uses 16, CTR the first 8); ctrNonce: 4 bytes, CTR only.
  static Result<Cipher> ForPackets(std::string_view silcName, ByteView key, ByteView iv, ByteView ctrNonce,
                                   CipherDirection direction);
  static Result<Cipher> ForMessages(std::string_view silcName, ByteView key, CipherDirection direction);

  Cipher(Cipher&&) noexcept;
  Cipher& operator=(Cipher&&) noexcept;
  ~Cipher();

  std::string_view Name() const { return name_; }
  CipherMode Mode() const { return mode_; }
  std::size_t KeySize() const { return keySize_; }

  // Session cipher: starts the next packet (CTR: next counter; CBC: keeps chaining).
  void BeginPacket();
  // Message cipher: starts a message with its IV (16 bytes).
  void BeginMessage(ByteView iv);

  // Transforms bytes, continuing the current packet or message. CBC needs whole blocks.
  // in and out may be the same memory. False only if the underlying library fails.
  bool Apply(ByteView in, std::uint8_t* out);
  bool Apply(std::span<std::uint8_t> inOut) { return Apply(inOut, inOut.data()); }

 private:
  Cipher(std::string_view name, CipherMode mode, std::size_t keySize, EVP_CIPHER_CTX* ctx);
  void SetIv(const std::uint8_t* iv16);

  std::string_view name_;
  CipherMode mode_;
  std::size_t keySize_;
  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx_;
  std::uint8_t nonce_[4] = {};
  std::uint64_t packetCounter_ = 0;
};

}  // namespace silc
