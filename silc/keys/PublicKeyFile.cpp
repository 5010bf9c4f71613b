// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/Base64.h"
#include "silc/keys/KeyFiles.h"

namespace silc::keys {
namespace {

constexpr std::string_view kHeader = "-----BEGIN SILC PUBLIC KEY-----\n";
constexpr std::string_view kFooter = "\n-----END SILC PUBLIC KEY-----\n";
constexpr std::size_t kLineLength = 71;

}  // namespace

std::string EncodePublicKeyFile(const PublicKey& key) {
  std::string base64 = Base64Encode(key.Blob());
  std::string out(kHeader);
  for (std::size_t i = 0; i < base64.size(); i += kLineLength) {
    if (i > 0) out += '\n';
    out += base64.substr(i, kLineLength);
  }
  out += kFooter;
  return out;
}

KeyFileResult<PublicKey> DecodePublicKeyFile(ByteView file) {
  std::string_view text = AsText(file);
  if (!text.starts_with(kHeader))
    return KeyFileError{"not a SILC public key file (header missing)", KeyFileFault::NotAKeyFile};
  if (text.size() < kHeader.size() + kFooter.size())
    return KeyFileError{"damaged SILC public key file (cut short)", KeyFileFault::Damaged};
  ByteView body = file.subspan(kHeader.size(), file.size() - kHeader.size() - kFooter.size());
  auto key = PublicKey::FromBlob(Base64Decode(AsText(body)));
  if (key) return std::move(*key);
  auto binary = PublicKey::FromBlob(body);
  if (binary) return std::move(*binary);
  return KeyFileError{"damaged SILC public key file: " + key.ErrorText(), KeyFileFault::Damaged};
}

}  // namespace silc::keys
