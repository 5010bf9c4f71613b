// SPDX-License-Identifier: Apache-2.0
// A minimal SILC client for driving the server from tests: blocking calls with time limits, built on the
// packet layer and the key exchange of the stack. It can also write raw bytes, to misbehave on purpose.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/Socket.h"
#include "silc/keys/KeyPair.h"
#include "silc/ske/Algorithms.h"
#include "silc/ske/ConnAuth.h"
#include "silc/ske/Machine.h"
#include "silc/ske/Session.h"
#include "silc/wire/ChannelMessage.h"
#include "silc/wire/Command.h"
#include "silc/wire/Notify.h"
#include "silc/wire/Packet.h"
#include "silc/wire/PacketReader.h"
#include "silc/wire/PacketSender.h"

namespace silc::server::testing {

using namespace std::chrono_literals;

class ScriptedClient {
 public:
  static constexpr auto kWait = 10s;

  struct Received {
    wire::Id sender;
    Bytes data;
  };
  struct Disconnect {
    std::uint8_t status = 0;
    std::string message;
  };

  // Opens a TCP connection to address (IPv4 or IPv6) and port.
  explicit ScriptedClient(std::uint16_t port, const std::string& address = "127.0.0.1");

  bool Connected() const { return fd_.Get() >= 0; }
  // What Register's key exchange proposes, and how it authenticates.
  ske::Proposal proposal;
  ske::AuthClientConfig authentication;
  // Key exchange (asking for PFS if pfs), authentication and NEW_CLIENT; true once NEW_ID arrived.
  bool Register(const std::string& username, const std::string& nickname = "", bool pfs = false);
  // Re-keys the connection as its initiator.
  bool Rekey();
  const wire::Id& ClientId() const { return clientId_; }
  // The source ID this client puts on its packets from now on (after NICK, or a stale one on purpose).
  void UseClientId(const wire::Id& id) { clientId_ = id; }
  const wire::Id& ServerId() const { return serverId_; }
  // The key this client presented in its key exchange, and the one the server presented (once registered).
  static const keys::PublicKey& OwnKey();
  const keys::PublicKey* ServerKey() const { return session_ && session_->peerKey ? &*session_->peerKey : nullptr; }

  // Sends a command and waits for its reply (the first, for a list).
  std::optional<wire::CommandPayload> Command(wire::CommandId command, std::vector<wire::Argument> arguments,
                                              std::chrono::milliseconds limit = kWait);
  // All replies of the last command: every packet up to the end of its list.
  const std::vector<wire::CommandPayload>& LastReplies() const { return replies_; }
  // JOIN; true when the reply carries OK and the channel key.
  bool Join(const std::string& channel);
  const wire::Id& ChannelId() const { return channelId_; }
  bool SendChannelMessage(ByteView data);
  // A channel message packet under the newest channel key; empty before a JOIN.
  Bytes EncodeChannelMessage(ByteView data);
  // Waits until count channel messages are received in all.
  bool WaitForMessages(std::size_t count, std::chrono::milliseconds limit = kWait);
  const std::vector<Received>& Messages() const { return messages_; }
  // With a handler set, messages go to it as they are decrypted instead of being kept (benchmarks).
  void OnMessage(std::function<void(const Received&)> handler) { onMessage_ = std::move(handler); }
  // Waits for a packet of the type (other than the ones this client handles itself); removes and returns it.
  std::optional<wire::Packet> TakePacket(wire::PacketType type, std::chrono::milliseconds limit = kWait);
  // Waits for a notify of the type; removes and returns it.
  std::optional<wire::Packet> WaitForNotify(wire::NotifyType type, std::chrono::milliseconds limit = kWait);
  std::size_t ChannelKeysReceived() const { return channelKeys_; }

  void SendRaw(ByteView bytes);
  // A packet from this client under its current keys.
  Bytes EncodePacket(wire::PacketType type, ByteView data, const wire::Id& dst);
  void SendPacket(wire::PacketType type, ByteView data, const wire::Id& dst) { SendRaw(EncodePacket(type, data, dst)); }
  // Waits for the server to close the connection; the DISCONNECT it sent first, if any.
  std::optional<Disconnect> WaitForClose(std::chrono::milliseconds limit = kWait);
  bool Closed() const { return closed_; }

  // Reads and handles packets for up to limit, or until done() holds.
  template <class Done>
  bool PumpUntil(Done done, std::chrono::milliseconds limit = kWait) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || closed_) return done();
      PumpOnce(left);
    }
    return true;
  }

 private:
  // Runs a key-exchange or authentication machine to its end.
  bool Drive(ske::Machine& machine, ske::Step step);
  void PumpOnce(std::chrono::milliseconds limit);
  void Handle(wire::Packet packet);
  std::optional<wire::Packet> TakeMatching(const std::function<bool(const wire::Packet&)>& match,
                                           std::chrono::milliseconds limit);

  Fd fd_;
  wire::PacketReader reader_;
  wire::PacketSender sender_;
  std::deque<wire::Packet> inbox_;
  std::optional<ske::Session> session_;
  wire::Id serverId_, clientId_, channelId_;
  std::vector<wire::ChannelKey> keys_;  // newest last; older ones still read late messages
  std::size_t channelKeys_ = 0;
  std::vector<Received> messages_;
  std::function<void(const Received&)> onMessage_;
  std::vector<wire::CommandPayload> replies_;
  std::deque<Bytes> replyBytes_;  // the replies' argument views point in here
  std::uint16_t ident_ = 0;
  std::optional<Disconnect> disconnect_;
  bool closed_ = false;
};

}  // namespace silc::server::testing
