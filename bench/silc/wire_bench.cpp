// SPDX-License-Identifier: Apache-2.0
// Cost of the wire layer per packet and per channel message, against plain OpenSSL AES-256-CBC + HMAC-SHA1 over
// the same bytes, with the heap allocations each operation makes.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>

#include "silc/core/Hash.h"
#include "silc/core/Hmac.h"
#include "silc/wire/ChannelMessage.h"
#include "silc/wire/PacketReader.h"
#include "silc/wire/PacketSender.h"

namespace {

std::atomic<std::size_t> gAllocations{0};

// OpenSSL's own allocations are counted too.
void* CountedMalloc(std::size_t size, const char*, int) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void* CountedRealloc(void* p, std::size_t size, const char*, int) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::realloc(p, size);
}
void PlainFree(void* p, const char*, int) { std::free(p); }

}  // namespace

void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace silc;
using namespace silc::wire;
using Clock = std::chrono::steady_clock;

struct Figure {
  double microseconds;
  double allocations;
};

// Runs op until a quarter of a second has passed; cost and allocations per call.
Figure Measure(const std::function<void()>& op) {
  for (int i = 0; i < 3; ++i) op();
  std::size_t runs = 0;
  const std::size_t allocationsBefore = gAllocations.load();
  const Clock::time_point start = Clock::now();
  Clock::duration elapsed{};
  while (elapsed < std::chrono::milliseconds(250)) {
    for (int i = 0; i < 16; ++i) op();
    runs += 16;
    elapsed = Clock::now() - start;
  }
  const double us = std::chrono::duration<double, std::micro>(elapsed).count() / static_cast<double>(runs);
  return {us, static_cast<double>(gAllocations.load() - allocationsBefore) / static_cast<double>(runs)};
}

double MegabytesPerSecond(std::size_t bytes, double microseconds) { return static_cast<double>(bytes) / microseconds; }

void Row(const char* what, std::size_t size, const Figure& f, double baseline) {
  std::printf("  %-34s %6zu B %9.2f us %9.1f MB/s %6.2f allocs  x%.2f of OpenSSL\n", what, size, f.microseconds,
              MegabytesPerSecond(size, f.microseconds), f.allocations, f.microseconds / baseline);
}

const Id kServer = *Id::Make(IdType::Server, Bytes{0x7f, 0, 0, 1, 0xc2, 0x02, 0, 0xff});
const ClientId kClient = *ClientId::FromRaw(Bytes(16, 0xab));
const ChannelId kChannel = *ChannelId::FromRaw(Bytes(8, 0xcd));

DirectionKeys Keys(const char* cipher, const char* hmac) {
  return {cipher, Bytes(32, 1), Bytes(16, 2), Bytes(4, 3), hmac, Bytes(32, 4)};
}

// The floor: one CBC pass and one HMAC-SHA1 over the bytes, into buffers made beforehand.
Figure OpenSslFloor(std::size_t size) {
  const std::size_t padded = (size + 15) / 16 * 16;
  Bytes in(padded, 7), out(padded + 16);
  const Bytes key(32, 1), iv(16, 2), macKey(20, 3);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  EVP_MAC_CTX* macCtx = EVP_MAC_CTX_new(mac);
  char digest[] = "SHA1";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0), OSSL_PARAM_construct_end()};
  EVP_MAC_init(macCtx, macKey.data(), macKey.size(), params);
  std::uint8_t tag[EVP_MAX_MD_SIZE];
  const Figure f = Measure([&] {
    int n = 0;
    std::size_t tagLength = 0;
    EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(padded));
    EVP_MAC_init(macCtx, nullptr, 0, nullptr);
    EVP_MAC_update(macCtx, out.data(), padded);
    EVP_MAC_final(macCtx, tag, &tagLength, sizeof tag);
  });
  EVP_MAC_CTX_free(macCtx);
  EVP_MAC_free(mac);
  EVP_CIPHER_CTX_free(ctx);
  return f;
}

// Encoding alone on its own sender; decoding is the pair (encode then decode, in step) minus the encoding.
void Packets(const char* cipher, const char* hmac, std::size_t size, double floor) {
  PacketSender alone, sender;
  PacketReader reader;
  if (!alone.SetKeys(Keys(cipher, hmac)) || !sender.SetKeys(Keys(cipher, hmac)) || !reader.SetKeys(Keys(cipher, hmac)))
    std::abort();
  const Bytes data(size, 0x61);
  const OutgoingPacket packet{PacketType::Command, 0, kClient.AsId(), kServer, data};
  Bytes wire;
  wire.reserve(size + 128);
  const Figure encode = Measure([&] {
    wire.clear();
    if (!alone.Encode(packet, wire)) std::abort();
  });
  const Figure pair = Measure([&] {
    wire.clear();
    if (!sender.Encode(packet, wire) || !reader.Feed(wire)) std::abort();
    Result<std::optional<Packet>> got = reader.Next();
    if (!got || !*got) std::abort();
  });
  const std::string name = std::string(cipher) + "+" + hmac;
  Row((name + " encode").c_str(), size, encode, floor);
  Row((name + " decode").c_str(), size,
      {pair.microseconds - encode.microseconds, pair.allocations - encode.allocations}, floor);
}

long MaxRssKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void ChannelMessages(std::size_t size, double floor) {
  ChannelKey sendKey = std::move(*ChannelKey::Create("aes-256-cbc", Bytes(32, 9), "hmac-sha1-96"));
  ChannelKey receiveKey = std::move(*ChannelKey::Create("aes-256-cbc", Bytes(32, 9), "hmac-sha1-96"));
  PacketSender alone, sender;
  PacketReader reader;
  const DirectionKeys session = Keys("aes-256-ctr", "hmac-sha256-96");
  if (!alone.SetKeys(session) || !sender.SetKeys(session) || !reader.SetKeys(session)) std::abort();
  const Bytes data(size, 0x62);
  Bytes wire;
  wire.reserve(size + 256);
  Result<Bytes> payload = Bytes{};
  const Figure send = Measure([&] {
    payload = sendKey.Encrypt(MessageFlag::Data, data, kClient, kChannel);
    wire.clear();
    if (!payload || !alone.Encode({PacketType::ChannelMessage, 0, kClient.AsId(), kChannel.AsId(), *payload}, wire))
      std::abort();
  });
  const Figure both = Measure([&] {
    payload = sendKey.Encrypt(MessageFlag::Data, data, kClient, kChannel);
    wire.clear();
    if (!payload || !sender.Encode({PacketType::ChannelMessage, 0, kClient.AsId(), kChannel.AsId(), *payload}, wire))
      std::abort();
    if (!reader.Feed(wire)) std::abort();
    Result<std::optional<Packet>> packet = reader.Next();
    if (!packet || !*packet) std::abort();
    Result<ChannelMessage> message = receiveKey.Decrypt((*packet)->data, kClient, kChannel);
    if (!message || message->data.size() != size) std::abort();
  });
  Row("channel message send", size, send, floor);
  Row("channel message receive", size, {both.microseconds - send.microseconds, both.allocations - send.allocations},
      floor);
  Row("channel message round trip", size, both, floor);
}

}  // namespace

int main() {
  if (!CRYPTO_set_mem_functions(CountedMalloc, CountedRealloc, PlainFree)) return 1;
  const std::size_t sizes[] = {100, 200, 1024, 4096, 16384, 61440};
  std::printf("Wire layer, per operation (heap allocations counted, OpenSSL's included)\n");
  for (std::size_t size : sizes) {
    const Figure floorFigure = OpenSslFloor(size);
    const double floor = floorFigure.microseconds;
    std::printf("%zu bytes: OpenSSL AES-256-CBC + HMAC-SHA1 floor %.2f us (%.1f MB/s, %.2f allocs)\n", size, floor,
                MegabytesPerSecond(size, floor), floorFigure.allocations);
    Packets("aes-256-cbc", "hmac-sha1-96", size, floor);
    Packets("aes-256-ctr", "hmac-sha256-96", size, floor);
    ChannelMessages(size, floor);
  }
  std::printf("Memory: another run of 60 KB channel messages\n");
  const long before = MaxRssKilobytes();
  ChannelMessages(61440, OpenSslFloor(61440).microseconds);
  std::printf("peak RSS %ld kB before, %ld kB after\n", before, MaxRssKilobytes());
  return 0;
}
