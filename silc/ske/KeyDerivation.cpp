// SPDX-License-Identifier: Apache-2.0
#include "silc/ske/KeyDerivation.h"

#include "silc/ske/Algorithms.h"

namespace silc::ske {
namespace {

constexpr std::size_t kNonceLength = 4;

Bytes Value(const Hash& hash, std::uint8_t label, ByteView d) {
  const std::uint8_t prefix[1] = {label};
  return hash.Digest({ByteView(prefix), d});
}

// K1 = hash(label | D), K2 = hash(D | K1), K3 = hash(D | K1 | K2), ... concatenated and cut to length. With a
// piece length, each K is cut to it before it is used or appended.
Bytes ExpandedKey(const Hash& hash, std::uint8_t label, ByteView d, std::size_t length,
                  std::size_t piece = SIZE_MAX) {
  Bytes key = Value(hash, label, d);
  if (key.size() < length) key.resize(std::min(key.size(), piece));
  while (key.size() < length) {
    Bytes next = hash.Digest({d, key});
    key.insert(key.end(), next.begin(), next.begin() + static_cast<std::ptrdiff_t>(std::min(next.size(), piece)));
  }
  key.resize(length);
  return key;
}

Bytes Cut(Bytes value, std::size_t length) {
  value.resize(std::min(value.size(), length));
  return value;
}

}  // namespace

Bytes InitiatorHash(const Hash& hash, ByteView startPayload, ByteView initiatorKey, ByteView e) {
  return hash.Digest({startPayload, initiatorKey, e});
}

Bytes ExchangeHash(const Hash& hash, ByteView startPayload, ByteView responderKey, ByteView initiatorKey, ByteView e,
                   ByteView f, ByteView k) {
  return hash.Digest({startPayload, responderKey, initiatorKey, e, f, k});
}

KeyMaterial ProcessKeyMaterial(const Hash& hash, ByteView d, std::size_t keyLength, std::string cipher,
                               std::string hmac) {
  KeyMaterial m;
  m.cipher = std::move(cipher);
  m.hmac = std::move(hmac);
  m.hash = std::string(hash.Name());
  m.sendIv = Cut(Value(hash, 0, d), kCipherBlockLength);
  m.receiveIv = Cut(Value(hash, 1, d), kCipherBlockLength);
  m.sendKey = ExpandedKey(hash, 2, d, keyLength);
  m.receiveKey = ExpandedKey(hash, 3, d, keyLength);
  m.sendHmacKey = Value(hash, 4, d);
  m.receiveHmacKey = Value(hash, 5, d);
  return m;
}

KeyMaterial ExchangeKeyMaterial(const Hash& hash, ByteView k, ByteView exchangeHash, std::size_t keyLength,
                                std::string cipher, std::string hmac) {
  Bytes d(k.begin(), k.end());
  d.insert(d.end(), exchangeHash.begin(), exchangeHash.end());
  KeyMaterial m = ProcessKeyMaterial(hash, d, keyLength, std::move(cipher), std::move(hmac));
  m.ctrNonce = CtrNonce(exchangeHash);
  return m;
}

Bytes ChannelPrivateKey(ByteView secret) {
  constexpr std::size_t kKeyLength = 32, kPiece = 16;
  return ExpandedKey(*Hash::ByName("sha1"), 2, secret, kKeyLength, kPiece);
}

Bytes CtrNonce(ByteView exchangeHash) { return Cut(Bytes(exchangeHash.begin(), exchangeHash.end()), kNonceLength); }

Bytes RekeyCtrNonce(const Hash& hash, ByteView iv) {
  return CtrNonce(hash.Digest(iv.first(std::min<std::size_t>(8, iv.size()))));
}

}  // namespace silc::ske
