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

Result<PublicKey> DecodePublicKeyFile(ByteView file) {
  std::string_view text = AsText(file);
  if (!text.starts_with(kHeader) || text.size() < kHeader.size() + kFooter.size())
    return Error{"not a SILC public key file (header missing)"};
  ByteView body = file.subspan(kHeader.size(), file.size() - kHeader.size() - kFooter.size());
  auto key = PublicKey::FromBlob(Base64Decode(AsText(body)));
  if (key) return key;
  auto binary = PublicKey::FromBlob(body);
  if (binary) return binary;
  return Error{"damaged SILC public key file: " + key.ErrorText()};
}

}  // namespace silc::keys
