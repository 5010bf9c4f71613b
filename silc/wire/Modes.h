// SPDX-License-Identifier: Apache-2.0
// Mode bits of channels and of their members, as commands, replies and notifies carry them.
#pragma once

#include <cstdint>

namespace silc::wire {

// The members use channel private keys: the servers then hand out no channel key.
constexpr std::uint32_t kChannelModePrivateKey = 0x0004;
// Member modes that may change a channel's mode.
constexpr std::uint32_t kMemberModeFounder = 0x0001, kMemberModeOperator = 0x0002;

}  // namespace silc::wire
