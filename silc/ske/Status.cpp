#include "silc/ske/Status.h"

#include <array>

namespace silc::ske {
namespace {

constexpr std::array<std::string_view, 19> kTexts = {
    "Ok",
    "Unexpected error occurred",
    "Bad payload in packet",
    "Unsupported group",
    "Unsupported cipher",
    "Unsupported PKCS",
    "Unsupported hash function",
    "Unsupported HMAC",
    "Public key not accepted",
    "Incorrect signature",
    "Bad or unsupported version",
    "Invalid cookie",
    "Remote did not provide public key",
    "Bad reserved field in packet",
    "Bad payload length in packet",
    "Error computing signature",
    "System out of memory",
    "Key exchange timeout",
    "Key exchange timeout",
};

constexpr std::uint32_t kLastWireStatus = 11;

}  // namespace

std::string_view SkeStatusText(SkeStatus status) {
  auto index = static_cast<std::uint32_t>(status);
  return index < kTexts.size() ? kTexts[index] : kTexts[1];
}

std::uint32_t WireStatus(SkeStatus status) {
  auto value = static_cast<std::uint32_t>(status);
  return value > kLastWireStatus ? static_cast<std::uint32_t>(SkeStatus::Error) : value;
}

SkeStatus StatusFromWire(std::uint32_t value) {
  return value < kTexts.size() ? static_cast<SkeStatus>(value) : SkeStatus::Error;
}

}  // namespace silc::ske
