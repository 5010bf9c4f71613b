// SPDX-License-Identifier: Apache-2.0
#include "silc/ske/Status.h"

#include "silc/wire/Names.h"

namespace silc::ske {
namespace {

constexpr std::uint32_t kLastStatus = 18;
constexpr std::uint32_t kLastWireStatus = 11;

}  // namespace

std::string_view SkeStatusText(SkeStatus status) { return wire::SkeStatusText(static_cast<std::uint32_t>(status)); }

std::uint32_t WireStatus(SkeStatus status) {
  auto value = static_cast<std::uint32_t>(status);
  return value > kLastWireStatus ? static_cast<std::uint32_t>(SkeStatus::Error) : value;
}

SkeStatus StatusFromWire(std::uint32_t value) {
  return value <= kLastStatus ? static_cast<SkeStatus>(value) : SkeStatus::Error;
}

}  // namespace silc::ske
