#include "server/Handshake.h"

namespace silc::server {

namespace {
constexpr std::uint16_t kClientConnection = 1;
constexpr std::uint16_t kNoAuthentication = 0;

ske::Step Send(ske::Step step, ske::PacketType type, Bytes payload) {
  step.effects.push_back({ske::Effect::Kind::Send, ske::Packet{type, std::move(payload)}, {}});
  return step;
}

Bytes U16Pair(std::uint16_t a, std::uint16_t b) {
  Bytes out;
  ByteWriter(out).U16(a).U16(b);
  return out;
}

ske::Step Refuse(std::string reason) {
  ske::Step step;
  step.next = ske::Step::Next::Failed;
  step.error = {ske::SkeStatus::Error, std::move(reason)};
  Bytes failure;
  ByteWriter(failure).U32(1);
  return Send(std::move(step), ske::PacketType::Failure, std::move(failure));
}
}  // namespace

Handshake::Handshake(const keys::KeyPair& serverKey, std::string version)
    : exchange_([&] {
        ske::ResponderConfig config;
        config.keyPair = &serverKey;
        config.version = std::move(version);
        return config;
      }()) {}

ske::Step Handshake::OnPacket(const wire::Packet& packet) {
  if (stage_ == Stage::Authentication) return Authenticate(packet);
  ske::Step step = exchange_.Receive(static_cast<std::uint8_t>(packet.type), packet.data);
  if (step.Done()) {
    stage_ = Stage::Authentication;
    step.next = ske::Step::Next::Wait;
  }
  return step;
}

ske::Step Handshake::Authenticate(const wire::Packet& packet) {
  ByteReader in(packet.data);
  std::uint16_t first = 0, second = 0;
  bool fourBytes = in.U16(first) && in.U16(second) && in.AtEnd();
  if (packet.type == wire::PacketType::ConnectionAuthRequest) {
    // Connection type and method asked for; the answer names the method this server wants: none.
    if (!fourBytes || first != kClientConnection) return Refuse("bad connection authentication request");
    return Send({}, ske::PacketType::ConnectionAuthRequest, U16Pair(kClientConnection, kNoAuthentication));
  }
  if (packet.type == wire::PacketType::ConnectionAuth) {
    // Payload length, connection type and no authentication data.
    if (!fourBytes || first != 4 || second != kClientConnection) return Refuse("bad connection authentication");
    stage_ = Stage::Done;
    ske::Step step = Send({}, ske::PacketType::Success, U16Pair(0, 0));
    step.next = ske::Step::Next::Done;
    return step;
  }
  return Refuse("expected connection authentication");
}

}  // namespace silc::server
