// SPDX-License-Identifier: Apache-2.0
// The client side of one server connection as a protocol engine without I/O: it consumes the bytes received,
// produces the bytes to send, says when it wants its timer, and reports everything through the callbacks.
// Bring-up: key exchange as initiator, connection authentication, NEW_CLIENT, NEW_ID, IDENTIFY and INFO,
// connected. Then commands and replies, channels, channel messages, notifications, re-key and disconnection.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "silc/client/Client.h"
#include "silc/client/Clock.h"
#include "silc/client/Events.h"
#include "silc/wire/OutputQueue.h"

namespace silc::keys {
class KeyPair;
}

namespace silc::client {

struct EngineSettings {
  std::string host;
  std::uint16_t port = 706;
  std::string username, hostname, realname, nickname;
  // Registers under this name in NEW_CLIENT, whatever protocol version the server announces, and sends no NICK;
  // empty: the nickname goes in NEW_CLIENT for servers of 1.3 and later, by NICK after NEW_ID to older ones.
  std::string registerAs;
  std::string version;  // the key exchange version text
  const keys::KeyPair* keyPair = nullptr;
  std::chrono::seconds keyExchangeTimeout{30};
  std::chrono::seconds rekeyInterval{3600};
  // Input that work waiting for unknown clients may keep before the engine asks for no more (TakesInput).
  std::size_t maxHeldInput = 32 * 1024 * 1024;
  // While connected: after this long without input the server is asked with PING; when nothing arrives within
  // probeAnswerWait after that, the connection is given up.
  std::chrono::seconds probeAfterSilence{60};
  std::chrono::seconds probeAnswerWait{30};
  // After a join that brings the channel members on other servers (ours, or one of a member on another server),
  // channel messages wait in the send queue until this long has passed without such a join, and never longer than
  // 30 s in all: a fleet whose members connect one after another then sends nothing across servers until the last
  // is in. silcd 1.1 can lose a server's router link when packets reach the server over it while a client's key
  // exchange runs there. On one server nothing waits. 0: messages leave at once.
  std::chrono::milliseconds joinSettle{3000};
};

class EngineState;

class Engine {
 public:
  Engine(const Events& events, EngineSettings settings);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Starts the key exchange on a freshly opened transport.
  void Start(TimePoint now);
  // Bytes that arrived from the server, in order. Nothing fed is dropped, also while TakesInput() is false.
  void Receive(ByteView data, TimePoint now);
  // False while the engine keeps as much input as it may for work that waits for the server's answers: the shell
  // stops reading until it turns true again, when the answers have come or timed out.
  bool TakesInput() const;
  // The transport ended (peer closed, I/O error); reason is for people.
  void TransportClosed(std::string_view reason);
  // The application closed the connection: nothing more is sent or reported, also for bytes already fed.
  void Abandon();

  // Bytes waiting to be sent; Consumed(n, now) removes the first n after they went out at now.
  ByteView Output() const;
  void Consumed(std::size_t n, TimePoint now);
  bool WantsWrite() const { return !Output().empty(); }
  // Bytes yet to go out: the output and the queued entities not yet cut into messages.
  std::size_t QueuedBytes() const;
  // Hands the output over, with where its channel messages end, for writing out after the engine is done; what
  // the send queue still holds is cut into the output first.
  wire::OutputQueue TakeOutput();
  // The stream position the output has reached: the bytes consumed so far.
  std::uint64_t Written() const;
  // True while channel messages written out wait for the server's side to acknowledge them; the shell tells
  // what it acknowledged with Acknowledged(position) (from the socket's count of bytes not acknowledged).
  bool AwaitingAcknowledgement() const;
  void Acknowledged(std::uint64_t position);
  // Once the connection has ended (in the disconnected callback): see Client::TakeUndelivered.
  Undelivered TakeUndelivered();

  // When OnTimer wants to run next (TimePoint::max() for never), and running it.
  TimePoint NextTimer() const;
  void OnTimer(TimePoint now);

  // True once the connection is over: the shell closes the transport when the output is drained.
  bool Finished() const;
  bool Connected() const;
  // See Connection::Refused.
  const Refusal* Refused() const;

  ByteView LocalId() const;
  std::uint16_t SendCommand(std::uint8_t command, std::uint16_t ident, std::span<const CommandArgument> args);
  bool SendChannelMessage(ChannelEntry* channel, std::uint16_t flags, ByteView message);
  std::size_t MaxChannelMessage(const ChannelEntry* channel);
  // See Client::SendPrivateMessage.
  bool SendPrivateMessage(ByteView recipient, std::uint16_t flags, ByteView message);
  // See Client::SendChannelEntity.
  bool SendChannelEntity(ChannelEntry* channel, std::uint16_t flags, Bytes entity);
  std::uint32_t AddChannelPrivateKey(ChannelEntry* channel, ByteView key);
  bool RemoveChannelPrivateKey(ChannelEntry* channel, std::uint32_t handle);
  bool SetCurrentChannelPrivateKey(ChannelEntry* channel, std::uint32_t handle);
  bool SetChannelPrivateOnly(ChannelEntry* channel, bool on);
  std::uint16_t SetChannelMode(ChannelEntry* channel, std::uint32_t mode);

 private:
  std::unique_ptr<EngineState> state_;
};

}  // namespace silc::client
