// SPDX-License-Identifier: Apache-2.0
#include "silc/client/NetConnection.h"

#include <poll.h>

#include <algorithm>
#include <array>

#include "silc/client/Engine.h"
#include "silc/client/OutputDrain.h"

namespace silc::client {

namespace {

// Bytes read per pass at most, so that one busy connection cannot hold the pass for ever.
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kReadsPerPass = 16;
// How often the socket is asked how much of what was written the server's side has acknowledged.
constexpr std::chrono::milliseconds kAcknowledgementCheck{10};

}  // namespace

NetConnection::NetConnection(const ClientOperations& ops, Client* client, EngineSettings settings, void* context,
                             std::chrono::seconds connectTimeout)
    : events_(ops, client, this),
      host_(settings.host),
      port_(settings.port),
      context_(context),
      connectTimeout_(connectTimeout),
      engine_(std::make_unique<Engine>(events_, std::move(settings))) {}

NetConnection::~NetConnection() = default;

ByteView NetConnection::LocalId() const { return engine_->LocalId(); }
const Refusal* NetConnection::Refused() const { return engine_->Refused(); }

void NetConnection::Abandon() {
  abandoned_ = true;
  engine_->Abandon();
}

void NetConnection::Step(TimePoint now) {
  if (abandoned_) return;
  if (phase_ == Phase::Start) {
    connectDeadline_ = now + connectTimeout_;
    StartLookUp();
  }
  if (phase_ == Phase::Resolving) StepResolving();
  if (phase_ == Phase::Connecting) StepConnecting(now);
  if ((phase_ == Phase::Resolving || phase_ == Phase::Connecting) && now >= connectDeadline_)
    Fail(ConnectionStatus::ErrorTimeout, "connecting to " + host_ + " timed out");
  if (phase_ == Phase::Open) StepOpen(now);
}

void NetConnection::StartLookUp() {
  auto resolver = Resolver::Start(host_, port_);
  if (!resolver) return Fail(ConnectionStatus::Error, resolver.ErrorText());
  resolver_ = std::move(*resolver);
  phase_ = Phase::Resolving;
}

void NetConnection::StepResolving() {
  if (!resolver_->Step()) return;
  auto& answer = resolver_->Answer();
  if (!answer) return Fail(ConnectionStatus::Error, "cannot find " + host_ + ": " + answer.ErrorText());
  addresses_ = std::move(*answer);
  resolver_.reset();
  TryNextAddress();
}

void NetConnection::TryNextAddress() {
  while (nextAddress_ < addresses_.size()) {
    const SocketAddress& address = addresses_[nextAddress_++];
    auto stream = TcpStream::StartConnect(address.Get(), address.length);
    if (stream) {
      stream_ = std::move(*stream);
      phase_ = Phase::Connecting;
      return;
    }
    lastError_ = stream.ErrorText();
  }
  Fail(ConnectionStatus::Error, "cannot connect to " + host_ + ": " + lastError_);
}

short NetConnection::PollSocket(short events) {
  pollfd fd{stream_.Fd(), events, 0};
  return ::poll(&fd, 1, 0) > 0 ? fd.revents : 0;
}

void NetConnection::StepConnecting(TimePoint now) {
  if (PollSocket(POLLOUT) == 0) return;
  Status done = stream_.FinishConnect();
  if (!done) {
    lastError_ = done.ErrorText();
    stream_.Close();
    return TryNextAddress();
  }
  phase_ = Phase::Open;
  engine_->Start(now);
}

void NetConnection::StepOpen(TimePoint now) {
  // While the engine takes no more input the socket is not read: the server sees back-pressure, nothing is lost.
  // The socket does not block, so it is read and written without asking poll() first.
  if (engine_->TakesInput() && !ReadAvailable(now)) return;
  if (engine_->NextTimer() <= now) engine_->OnTimer(now);
  if (abandoned_) return;
  Flush(now);
  if (engine_->AwaitingAcknowledgement() && now >= nextAcknowledgementCheck_ && stream_.IsOpen()) {
    const std::uint64_t written = engine_->Written();
    engine_->Acknowledged(written - std::min<std::uint64_t>(written, stream_.Unacknowledged()));
    nextAcknowledgementCheck_ = now + kAcknowledgementCheck;
  }
  if (engine_->Finished() && (!engine_->WantsWrite() || !stream_.IsOpen())) {
    stream_.Close();
    phase_ = Phase::Done;
  }
}

// Feeds what the socket holds to the engine; false once the stream is gone.
bool NetConnection::ReadAvailable(TimePoint now) {
  std::array<std::uint8_t, kReadChunk> buffer;
  for (int i = 0; i < kReadsPerPass && !abandoned_ && !engine_->Finished() && engine_->TakesInput(); ++i) {
    std::size_t n = 0;
    auto io = stream_.Read(buffer, n);
    if (!io || *io == TcpStream::Io::Closed) {
      engine_->TransportClosed(io ? "the server closed the connection" : io.ErrorText());
      stream_.Close();
      phase_ = Phase::Done;
      return false;
    }
    if (*io == TcpStream::Io::WouldBlock) break;
    engine_->Receive(ByteView(buffer.data(), n), now);
    if (n < buffer.size()) break;  // the socket held no more; what comes later waits for the next pass
  }
  return !abandoned_;
}

// Writes as much of the engine's output as the socket takes now; the rest waits for the next pass.
void NetConnection::Flush(TimePoint now) {
  while (engine_->WantsWrite() && stream_.IsOpen()) {
    std::size_t n = 0;
    auto io = stream_.Write(engine_->Output(), n);
    if (!io) {
      engine_->TransportClosed(io.ErrorText());
      stream_.Close();
      phase_ = Phase::Done;
      return;
    }
    if (*io == TcpStream::Io::WouldBlock || n == 0) return;
    engine_->Consumed(n, now);
  }
}

void NetConnection::HandOver(OutputDrain& drain) {
  if (abandoned_ || phase_ != Phase::Open || !engine_->Connected() || !stream_.IsOpen()) return;
  drain.Add(std::move(stream_), engine_->TakeOutput());
  Abandon();
}

void NetConnection::Fail(ConnectionStatus status, const std::string& why) {
  resolver_.reset();
  stream_.Close();
  phase_ = Phase::Done;
  events_.Say(MessageType::Error, why);
  events_.Connected(status);
}

}  // namespace silc::client
