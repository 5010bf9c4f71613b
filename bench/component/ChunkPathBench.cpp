// SPDX-License-Identifier: Apache-2.0
// The cost of one chunk on its way, without a network: on the sending side the copy, the placeholder
// substitution, the text, the MIME entity and the channel-message encryption; on the receiving side the
// decryption, the MIME decoding, the parsing, the substitution back and the delivery to one receiver.
// Prints microseconds and allocations per chunk for chunks of about 200 B, 4 KB and 60 KB, each of many small
// elements ("items") and of one text ("text", as bench_transfer sends them); then the CPU time per received
// chunk of about 200 B and 4 KB sent unsigned and sent signed (2048-bit key, carried) to a receiver with trusted
// keys, where the signed one is also verified with the sender's key.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "DataTransfer_SILC/ChunkMessage.h"
#include "DataTransfer_SILC/ChunkText.h"
#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "bench/silc/measure.h"
#include "silc/client/MessageSigning.h"
#include "silc/core/Random.h"
#include "silc/keys/KeyFiles.h"
#include "silc/wire/ChannelMessage.h"
#include "silc/wire/Ids.h"
#include "xml/XmlNode.h"
#include "xml/XmlText.h"

namespace {

std::size_t allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace Kestrova;
using Clock = std::chrono::steady_clock;

constexpr const char* kKind = "{6B535300-0000-4000-8000-0000000000BE}";

class Counter final : public KIChunkReceiver {
 public:
  KIObjectBase* QueryInterface(const KUID&) override { return nullptr; }
  void ListInterfaces(KIKUIDList1*) override {}
  const char* GetName() override { return "counter"; }
  bool ReceiveChunk(KIXMLNode1*) override {
    ++received;
    return true;
  }
  std::size_t received = 0;
};

// A chunk of about `bytes` bytes of text naming the sender: items with attributes and text, or one text.
XmlDocumentPtr MakeChunk(std::size_t bytes, bool items) {
  std::string text = std::string("<chunk id=\"") + kKind + "\" from=\"==clientID==\">";
  for (int i = 0; text.size() + 40 < bytes; ++i) {
    text += items ? "<item n=\"" + std::to_string(i) + "\">value text</item>" : std::string("payload text ");
  }
  text += "</chunk>";
  XmlDocumentPtr document = MakeXml<TiXmlDocument>();
  ReadXml(text.data(), text.size(), *document);
  return document;
}

struct Figures {
  double microseconds;
  double allocations;
  double cpuMicroseconds;
};

double CpuSeconds() { return static_cast<double>(silc::bench::Nanoseconds(CLOCK_PROCESS_CPUTIME_ID)) * 1e-9; }

template <class Step>
Figures Measure(int rounds, Step step) {
  step();  // warm up
  const std::size_t allocationsBefore = allocations;
  const auto start = Clock::now();
  const double cpuStart = CpuSeconds();
  for (int i = 0; i < rounds; ++i) step();
  const double cpu = CpuSeconds() - cpuStart;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return {seconds * 1e6 / rounds, static_cast<double>(allocations - allocationsBefore) / rounds, cpu * 1e6 / rounds};
}

// A receiver that trusts pair's key, from a key file in a directory made for it (removed again).
void TrustOnly(SilcDataTransfer& receiver, const silc::keys::KeyPair& pair) {
  const std::filesystem::path directory = std::filesystem::temp_directory_path() / "kss-bench-trusted";
  std::filesystem::create_directories(directory);
  std::ofstream(directory / "signer.pub") << silc::keys::EncodePublicKeyFile(pair.Public());
  receiver.trustedKeys = TrustedKeys::Load(directory.string());
  std::filesystem::remove_all(directory);
}

// CPU time per received chunk, unsigned and signed, as a receiver with trusted keys handles it.
void MeasureSignedReceive(silc::wire::ChannelKey& key, const silc::wire::ClientId& sender,
                          const silc::wire::ChannelId& channel, Counter& counter, const KUID& kind) {
  using silc::client::SignatureCheck;
  using silc::client::SignatureStatus;
  auto pair = silc::keys::KeyPair::Generate({"bench", "localhost", "", "", "", "", ""}, 2048);
  if (!pair) return (void)std::fprintf(stderr, "no key pair: %s\n", pair.ErrorText().c_str());
  SilcDataTransfer plain, trusting;
  plain.MakeSession();
  trusting.MakeSession();
  silc::client::ClientEntry peer{silc::Bytes(sender.Raw().begin(), sender.Raw().end()), "peer"};
  plain.ownClientId = trusting.ownClientId = "00112233445566778899AABBCCDDEEFF";
  plain.Subscribe(&counter, kind);
  trusting.Subscribe(&counter, kind);
  TrustOnly(trusting, *pair);
  const silc::wire::MessageSigner signer = silc::client::MessageSignerFor(*pair);
  const silc::Bytes fingerprint = pair->Public().Fingerprint();
  const std::size_t before = counter.received;
  std::size_t sent = 0;
  std::printf("\n%-8s %18s %18s %10s\n", "chunk", "unsigned cpu us", "signed cpu us", "signed/un");
  for (std::size_t size : {std::size_t{200}, std::size_t{4096}}) {
    XmlDocumentPtr chunk = MakeChunk(size, true);
    const silc::Bytes message =
        EncodeChunkMessage(OutgoingChunkText(NodeFace(chunk->RootElement()), PlaceholderMaps("ME")).value());
    const silc::Bytes unsignedPayload = *key.Encrypt(SilcDataTransfer::kDataFlag, message, sender, channel);
    const silc::Bytes signedPayload = *key.Encrypt(SilcDataTransfer::kDataFlag, message, sender, channel, &signer);
    const int rounds = 2000;
    sent += 2 * (rounds + 1);  // each measurement warms up once
    const Figures unsignedReceive = Measure(rounds, [&] {
      auto opened = key.Decrypt(unsignedPayload, sender, channel);
      plain.session->ChannelMessageArrived(peer, opened->flags, opened->data, {});
    });
    const Figures signedReceive = Measure(rounds, [&] {
      auto opened = key.Decrypt(signedPayload, sender, channel);
      const SignatureStatus status = silc::client::VerifyMessage(pair->Public(), *opened->signature);
      trusting.session->ChannelMessageArrived(peer, opened->flags, opened->data,
                                              {status, pair->Public().Blob(), fingerprint});
    });
    std::printf("%-8zu %18.1f %18.1f %10.1f\n", WriteXml(*chunk->RootElement()).size(), unsignedReceive.cpuMicroseconds,
                signedReceive.cpuMicroseconds, signedReceive.cpuMicroseconds / unsignedReceive.cpuMicroseconds);
  }
  std::printf("delivered %zu of %zu chunks\n", counter.received - before, sent);
}

}  // namespace

int main() {
  const PlaceholderMaps placeholders("7F0000012863A9F0EA7BB98050796B64");
  const silc::Bytes rawClient = silc::RandomBytes(16), rawChannel = silc::RandomBytes(8);
  const auto sender = *silc::wire::ClientId::FromRaw(rawClient);
  const auto channel = *silc::wire::ChannelId::FromRaw(rawChannel);
  auto key = silc::wire::ChannelKey::Create("aes-256-cbc", silc::RandomBytes(32), "hmac-sha1-96");
  if (!key) {
    std::fprintf(stderr, "no channel key: %s\n", key.ErrorText().c_str());
    return 1;
  }
  SilcDataTransfer receiver;
  receiver.MakeSession();
  silc::client::ClientEntry peer{silc::Bytes(sender.Raw().begin(), sender.Raw().end()), "peer"};
  receiver.ownClientId = "00112233445566778899AABBCCDDEEFF";
  Counter counter;
  KUID kind{};
  ParseKUID(kKind, kind);
  receiver.Subscribe(&counter, kind);

  std::printf("%-8s %-6s %14s %12s %14s %12s\n", "chunk", "kind", "send us", "send allocs", "receive us",
              "recv allocs");
  const struct {
    std::size_t size;
    bool items;
  } chunks[] = {{200, true}, {4096, true}, {60000, true}, {200, false}, {4096, false}, {60000, false}};
  for (const auto& [size, items] : chunks) {
    XmlDocumentPtr chunk = MakeChunk(size, items);
    KIXMLNode1* node = NodeFace(chunk->RootElement());
    const int rounds = size > 10000 ? 500 : 5000;
    silc::Bytes payload;
    const Figures send = Measure(rounds, [&] {
      const silc::Bytes message = EncodeChunkMessage(OutgoingChunkText(node, placeholders).value());
      payload = std::move(*key->Encrypt(SilcDataTransfer::kDataFlag, message, sender, channel));
    });
    const Figures receive = Measure(rounds, [&] {
      auto message = key->Decrypt(payload, sender, channel);
      receiver.session->ChannelMessageArrived(peer, message->flags, message->data, {});
    });
    std::printf("%-8zu %-6s %14.1f %12.0f %14.1f %12.0f\n", WriteXml(*chunk->RootElement()).size(),
                items ? "items" : "text", send.microseconds, send.allocations, receive.microseconds,
                receive.allocations);
  }
  std::printf("delivered %zu chunks\n", counter.received);
  MeasureSignedReceive(*key, sender, channel, counter, kind);
  return 0;
}
