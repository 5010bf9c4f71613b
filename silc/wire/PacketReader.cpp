// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/PacketReader.h"

#include <algorithm>
#include <cstring>

namespace silc::wire {

Error PacketReader::Fail(std::string why) {
  failure_ = why;
  return Error{std::move(why)};
}

Status PacketReader::Feed(ByteView bytes) {
  if (failure_) return Error{*failure_};
  if (Buffered() + bytes.size() > kMaxBuffered)
    return Fail("more than " + std::to_string(kMaxBuffered) + " bytes waiting unread");
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return Done{};
}

Result<std::optional<Packet>> PacketReader::Next() {
  if (failure_) return Error{*failure_};
  if (!haveHeader_) {
    if (Buffered() < kMinPacketLength) return std::optional<Packet>();
    Status header = ReadHeader();
    if (!header) return Fail(header.ErrorText());
  }
  if (Buffered() < wireLength_) return std::optional<Packet>();
  Result<Packet> packet = Finish();
  if (!packet) return Fail(packet.ErrorText());
  return std::optional<Packet>(std::move(*packet));
}

Status PacketReader::ReadHeader() {
  std::memcpy(first_, buffer_.data() + start_, kMinPacketLength);
  const bool keyed = protection_.Active();
  if (keyed) {
    protection_.SessionCipher().BeginPacket();
    if (!protection_.SessionCipher().Apply(std::span(first_))) return Error{"packet decryption failed"};
  }
  trueLength_ = static_cast<std::size_t>(first_[0] << 8 | first_[1]);
  const std::uint8_t flags = first_[2];
  const auto type = static_cast<PacketType>(first_[3]);
  padLength_ = first_[4];
  const std::size_t srcLength = first_[6], dstLength = first_[7];
  if (srcLength > kMaxIdLength || dstLength > kMaxIdLength) return Error{"malformed packet: ID longer than 28 bytes"};
  const std::size_t headerAndIds = kPacketHeaderLength + srcLength + dstLength;
  if (trueLength_ < headerAndIds) return Error{"malformed packet: length shorter than its header"};
  special_ = IsSpecialPacket(type, flags);
  encryptedLength_ = special_ ? headerAndIds + padLength_ : trueLength_ + padLength_;
  if (trueLength_ + padLength_ < kMinPacketLength || encryptedLength_ < (keyed ? kMinPacketLength : 0))
    return Error{"malformed packet: shorter than 16 bytes"};
  if (keyed && protection_.SessionCipher().Mode() == CipherMode::Cbc && encryptedLength_ % Cipher::kBlockSize != 0)
    return Error{"malformed packet: padding does not fill the last cipher block"};
  wireLength_ = trueLength_ + padLength_ + protection_.MacLength();
  haveHeader_ = true;
  return Done{};
}

Result<Packet> PacketReader::Finish() {
  std::uint8_t* wire = buffer_.data() + start_;
  const std::size_t body = trueLength_ + padLength_;
  if (protection_.Active()) {
    if (!protection_.Verify(ByteView(wire, body), ByteView(wire + body, protection_.MacLength())))
      return Error{"bad MAC on packet " + std::to_string(protection_.Sequence() - 1)};
    std::memcpy(wire, first_, kMinPacketLength);
    if (!protection_.SessionCipher().Apply(std::span(wire + kMinPacketLength, encryptedLength_ - kMinPacketLength)))
      return Error{"packet decryption failed"};
  }
  haveHeader_ = false;
  start_ += wireLength_;

  ByteReader in(ByteView(wire, trueLength_));
  ByteView skip, srcRaw, dstRaw;
  std::uint8_t srcLength = 0, dstLength = 0, srcType = 0, dstType = 0;
  in.Take(6, skip);
  in.U8(srcLength);
  in.U8(dstLength);
  in.U8(srcType);
  in.Take(srcLength, srcRaw);
  in.U8(dstType);
  in.Take(dstLength, dstRaw);
  std::optional<Id> src = srcType <= 3 ? Id::Make(static_cast<IdType>(srcType), srcRaw) : std::nullopt;
  std::optional<Id> dst = dstType <= 3 ? Id::Make(static_cast<IdType>(dstType), dstRaw) : std::nullopt;
  if (!in.Ok() || !src || !dst) return Error{"malformed packet: bad source or destination ID"};

  Packet packet;
  packet.flags = wire[2];
  packet.type = static_cast<PacketType>(wire[3]);
  packet.src = *src;
  packet.dst = *dst;
  std::uint8_t* data = wire + in.Position() + padLength_;
  packet.data.assign(data, wire + body);
  return packet;
}

}  // namespace silc::wire
