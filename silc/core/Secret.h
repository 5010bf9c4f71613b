// SPDX-License-Identifier: Apache-2.0
// Bytes that are overwritten before their memory is given back: passphrases and shared secrets. A Secret is
// moved, never copied, so that no second buffer holds the bytes.
#pragma once

#include <utility>

#include "silc/core/Bytes.h"

namespace silc {

class Secret {
 public:
  Secret() = default;
  explicit Secret(Bytes bytes) : bytes_(std::move(bytes)) {}
  explicit Secret(ByteView bytes) : bytes_(bytes.begin(), bytes.end()) {}
  ~Secret() { Wipe(); }
  Secret(Secret&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
  Secret& operator=(Secret&& other) noexcept {
    if (this != &other) {
      Wipe();
      bytes_ = std::move(other.bytes_);
      other.bytes_.clear();
    }
    return *this;
  }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  ByteView View() const { return bytes_; }
  bool Empty() const { return bytes_.empty(); }
  // Overwrites the bytes and forgets them.
  void Wipe();
  // Keeps the first `size` bytes, overwriting the rest in place.
  void Truncate(std::size_t size);

 private:
  Bytes bytes_;
};

}  // namespace silc
