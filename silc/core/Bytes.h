// SPDX-License-Identifier: Apache-2.0
// Byte buffers and bounds-checked big-endian encoding shared by every layer of the SILC stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace silc {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Appends big-endian integers and raw bytes to a buffer it does not own.
class ByteWriter {
 public:
  explicit ByteWriter(Bytes& out) : out_(out) {}

  ByteWriter& U8(std::uint8_t v) {
    out_.push_back(v);
    return *this;
  }
  ByteWriter& U16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
    out_.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  ByteWriter& U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v >> 16));
    return U16(static_cast<std::uint16_t>(v));
  }
  ByteWriter& Raw(ByteView v) {
    out_.insert(out_.end(), v.begin(), v.end());
    return *this;
  }
  ByteWriter& Raw(std::string_view v) { return Raw(AsBytes(v)); }
  // A 16-bit length followed by the bytes; the caller keeps data below 64 KiB.
  ByteWriter& Len16(ByteView v) {
    U16(static_cast<std::uint16_t>(v.size()));
    return Raw(v);
  }
  ByteWriter& Len16(std::string_view v) { return Len16(AsBytes(v)); }
  ByteWriter& Len32(ByteView v) {
    U32(static_cast<std::uint32_t>(v.size()));
    return Raw(v);
  }

  std::size_t Size() const { return out_.size(); }

 private:
  Bytes& out_;
};

// A 32-bit value as its four big-endian bytes, as command arguments carry numbers.
inline Bytes U32Bytes(std::uint32_t v) {
  Bytes out;
  ByteWriter(out).U32(v);
  return out;
}

// Reads big-endian integers and slices from a view. Every read checks the remaining length; after the first
// failed read the reader stays failed, so a decoder can read a whole layout and test Ok() once.
class ByteReader {
 public:
  explicit ByteReader(ByteView data) : data_(data) {}

  bool U8(std::uint8_t& v) {
    if (!Need(1)) return false;
    v = data_[pos_++];
    return true;
  }
  bool U16(std::uint16_t& v) {
    if (!Need(2)) return false;
    v = static_cast<std::uint16_t>(data_[pos_] << 8 | data_[pos_ + 1]);
    pos_ += 2;
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (!Need(4)) return false;
    v = static_cast<std::uint32_t>(data_[pos_]) << 24 | static_cast<std::uint32_t>(data_[pos_ + 1]) << 16 |
        static_cast<std::uint32_t>(data_[pos_ + 2]) << 8 | static_cast<std::uint32_t>(data_[pos_ + 3]);
    pos_ += 4;
    return true;
  }
  bool Take(std::size_t n, ByteView& v) {
    if (!Need(n)) return false;
    v = data_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  bool Len16(ByteView& v) {
    std::uint16_t n = 0;
    return U16(n) && Take(n, v);
  }
  bool Len32(ByteView& v) {
    std::uint32_t n = 0;
    return U32(n) && Take(n, v);
  }
  ByteView Rest() {
    ByteView v = data_.subspan(pos_);
    pos_ = data_.size();
    return v;
  }

  bool Ok() const { return ok_; }
  bool AtEnd() const { return ok_ && pos_ == data_.size(); }
  std::size_t Remaining() const { return data_.size() - pos_; }
  std::size_t Position() const { return pos_; }

 private:
  bool Need(std::size_t n) {
    if (!ok_ || data_.size() - pos_ < n) ok_ = false;
    return ok_;
  }

  ByteView data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace silc
