// SPDX-License-Identifier: Apache-2.0
// Which chunks a host accepts when it names a directory of trusted keys: signed ones whose signature verifies
// and whose signer's public key is one of the key files there. What is refused is said once per sender and reason.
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

enum class ChunkRefusal { Unsigned, BadSignature, NoKey, Untrusted };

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

// Writes one line on standard error for the first refusal of each sender and reason; after kMaxReported of them,
// one more line says that further refusals go unreported.
class RefusalReport {
 public:
  static constexpr std::size_t kMaxReported = 256;

  void Report(std::string_view nickname, ChunkRefusal refusal);

 private:
  std::set<std::pair<std::string, ChunkRefusal>> reported_;
  bool full_ = false;
};

}  // namespace Kestrova
