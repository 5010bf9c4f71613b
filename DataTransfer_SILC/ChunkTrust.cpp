// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/ChunkTrust.h"

#include <algorithm>

#include "DataTransfer_SILC/Output.h"
#include "silc/keys/PublicKeyDirectory.h"

namespace Kestrova {
namespace {

std::string Reason(ChunkRefusal refusal, std::size_t largestChunk) {
  switch (refusal) {
    case ChunkRefusal::Unsigned: return "it is not signed";
    case ChunkRefusal::BadSignature: return "its signature does not verify (it was altered or forged)";
    case ChunkRefusal::NoKey: return "no key for its signer";
    case ChunkRefusal::Untrusted: return "its signer's key is not among the trusted keys";
    case ChunkRefusal::TooLarge:
      return "it is larger than the largest chunk of " + std::to_string(largestChunk) +
             " bytes; KSS_SILC_MAX_CHUNK sets that limit";
  }
  return "";
}

}  // namespace

TrustedKeys TrustedKeys::Load(const std::string& directory) {
  TrustedKeys trusted;
  auto loaded = silc::keys::LoadPublicKeyDirectory(directory);
  if (!loaded) {
    WriteLine(stderr, {"MyBot: Cannot use the trusted keys: ", loaded.ErrorText(), "; no chunk will be accepted"});
    return trusted;
  }
  for (const std::string& skipped : loaded->skipped)
    WriteLine(stderr, {"MyBot: Skipped a file among the trusted keys: ", skipped});
  for (const silc::keys::PublicKey& key : loaded->keys) trusted.keys_.push_back(key.Blob());
  return trusted;
}

std::optional<ChunkRefusal> TrustedKeys::Judge(bool isSigned, const silc::client::SignatureCheck& signature) const {
  using silc::client::SignatureStatus;
  if (!isSigned) return ChunkRefusal::Unsigned;
  switch (signature.status) {
    case SignatureStatus::Verified: break;
    case SignatureStatus::Failed: return ChunkRefusal::BadSignature;
    case SignatureStatus::Unsigned:
    case SignatureStatus::NoKey: return ChunkRefusal::NoKey;
  }
  const auto same = [&](const silc::Bytes& key) { return std::ranges::equal(key, signature.signerKey); };
  if (std::ranges::none_of(keys_, same)) return ChunkRefusal::Untrusted;
  return std::nullopt;
}

std::optional<ChunkRefusal> JudgeChunk(const TrustedKeys* trusted, bool isSigned,
                                       const silc::client::SignatureCheck& signature) {
  if (trusted != nullptr) return trusted->Judge(isSigned, signature);
  if (isSigned && signature.status == silc::client::SignatureStatus::Failed) return ChunkRefusal::BadSignature;
  return std::nullopt;
}

void RefusalReport::Report(std::string_view nickname, ChunkRefusal refusal) {
  auto entry = std::pair(std::string(nickname), refusal);
  if (full_ || reported_.contains(entry)) return;
  if (reported_.size() >= kMaxReported) {
    full_ = true;
    WriteLine(stderr, {"MyBot: Too many senders of refused chunks; further refusals are not reported"});
    return;
  }
  reported_.insert(std::move(entry));
  WriteLine(stderr, {"MyBot: Chunk from ", ShownNickname(nickname), " dropped: ", Reason(refusal, largestChunk_)});
}

}  // namespace Kestrova
