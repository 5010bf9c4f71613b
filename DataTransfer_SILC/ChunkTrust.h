// SPDX-License-Identifier: Apache-2.0
// Which chunks a host accepts. Without a directory of trusted keys, every chunk but a signed one whose signature
// fails; with one, signed ones whose signature verifies and whose signer's public key is one of the key files
// there. What is refused is said once per sender and reason.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "silc/client/Client.h"
#include "silc/core/Bytes.h"

namespace Kestrova {

enum class ChunkRefusal { Unsigned, BadSignature, NoKey, Untrusted, TooLarge };

class TrustedKeys {
 public:
  // Reads every regular file of directory. A file that holds no SILC public key is skipped, and a directory
  // that cannot be read trusts no key; each says so on standard error.
  static TrustedKeys Load(const std::string& directory);

  // Why a data message (signed or not, with this signature check) is refused; nullopt when it is accepted.
  std::optional<ChunkRefusal> Judge(bool isSigned, const silc::client::SignatureCheck& signature) const;
  std::size_t Count() const { return keys_.size(); }

 private:
  std::vector<silc::Bytes> keys_;  // public key blobs
};

// Why a data message is refused, with the trusted keys when the host names them (null when not): without them
// only a signature that fails is refused, and a signed message whose signer's key cannot be had is taken as an
// unsigned one is.
std::optional<ChunkRefusal> JudgeChunk(const TrustedKeys* trusted, bool isSigned,
                                       const silc::client::SignatureCheck& signature);

// Writes one line on standard error for the first refusal of each sender and reason; after kMaxReported of them,
// one more line says that further refusals go unreported.
class RefusalReport {
 public:
  static constexpr std::size_t kMaxReported = 256;

  // largestChunk: the size limit a TooLarge refusal names.
  explicit RefusalReport(std::size_t largestChunk) : largestChunk_(largestChunk) {}

  void Report(std::string_view nickname, ChunkRefusal refusal);

 private:
  std::size_t largestChunk_;
  std::set<std::pair<std::string, ChunkRefusal>> reported_;
  bool full_ = false;
};

}  // namespace Kestrova
