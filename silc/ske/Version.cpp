// SPDX-License-Identifier: Apache-2.0
#include "silc/ske/Version.h"

#include <charconv>

namespace silc::ske {
namespace {

constexpr std::size_t kMaxDigits = 4;

// Reads up to kMaxDigits decimal digits at the front of text.
std::optional<int> Digits(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && n <= kMaxDigits && text[n] >= '0' && text[n] <= '9') ++n;
  if (n == 0 || n > kMaxDigits) return std::nullopt;
  int value = 0;
  std::from_chars(text.data(), text.data() + n, value);
  text.remove_prefix(n);
  return value;
}

int DigitCount(int value) { return value < 10 ? 1 : 1 + DigitCount(value / 10); }

}  // namespace

int ProtocolVersion::Number() const {
  int scale = 1;
  for (int i = DigitCount(minor); i > 0; --i) scale *= 10;
  return major * scale + minor;
}

std::optional<ProtocolVersion> ParseVersion(std::string_view text) {
  std::size_t at = text.find("SILC-");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(at + 5);
  ProtocolVersion version;
  auto major = Digits(rest);
  if (!major || rest.empty() || rest.front() != '.') return std::nullopt;
  rest.remove_prefix(1);
  auto minor = Digits(rest);
  if (!minor || rest.find('-') == std::string_view::npos) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  return version;
}

}  // namespace silc::ske
