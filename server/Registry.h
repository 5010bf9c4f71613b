// SPDX-License-Identifier: Apache-2.0
// The registered clients and the channels they are on, looked up by ID, prepared nickname and
// prepared channel name.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/Ids.h"
#include "silc/core/Result.h"
#include "silc/wire/Modes.h"

namespace silc::server {

using ConnectionId = std::uint64_t;

struct Channel;

// Orders byte strings and lets a map keyed by Bytes be searched with a ByteView.
struct BytesLess {
  using is_transparent = void;
  bool operator()(ByteView a, ByteView b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  }
};

struct Client {
  ConnectionId connection = 0;
  Bytes id;
  std::string nickname;  // as the client gave it
  std::string preparedNickname;
  std::string username;  // user@host
  std::string realname;
  Bytes publicKey;    // the public key blob the client presented in its key exchange
  Bytes fingerprint;  // SHA-1 of the client's public key
  std::chrono::steady_clock::time_point lastMessage = std::chrono::steady_clock::now();  // for WHOIS idle time
  std::vector<Channel*> channels;
};

struct Member {
  Client* client;
  std::uint32_t mode;
};

struct Channel {
  Bytes id;
  std::string name;  // as the channel was created
  std::string preparedName;
  std::vector<Member> members;  // in joining order
  Bytes key;                    // current channel key
  std::uint32_t mode = 0;
};

// The client's membership of the channel; null when it is not on it.
inline const Member* FindMember(const Channel& channel, const Client& client) {
  auto it = std::find_if(channel.members.begin(), channel.members.end(),
                         [&](const Member& m) { return m.client == &client; });
  return it == channel.members.end() ? nullptr : &*it;
}

class Registry {
 public:
  // Channel cipher and MAC every client supports.
  static constexpr const char* kChannelCipher = "aes-256-cbc";
  static constexpr const char* kChannelHmac = "hmac-sha1-96";
  static constexpr std::uint32_t kFounderAndOperator = wire::kMemberModeFounder | wire::kMemberModeOperator;

  explicit Registry(IdFactory ids) : ids_(std::move(ids)) {}

  const IdFactory& Ids() const { return ids_; }

  // Registers a client with a fresh client ID; an error when the nickname is not a valid identifier or
  // every ID for it is taken.
  Result<Client*> AddClient(ConnectionId connection, std::string nickname, std::string username,
                            std::string realname);
  // Gives the client a new nickname and a client ID formed from it.
  Status ChangeNickname(Client& client, std::string nickname);
  // Takes the client off its channels (removing channels left empty) and forgets it.
  void RemoveClient(Client& client);

  Client* FindClient(ByteView id) const;
  std::vector<Client*> FindByNickname(std::string_view nickname) const;
  Channel* FindChannel(ByteView id) const;
  Channel* FindChannelByName(std::string_view preparedName) const;

  // Adds the client to the named channel, creating it (with the client as founder) if needed. The
  // channel gets a fresh key either way. Returns the channel and whether it was created.
  struct Joined {
    Channel* channel;
    bool created;
  };
  Joined Join(Client& client, std::string_view name, std::string_view preparedName);
  // Takes the client off the channel; returns false when the channel was left empty and removed.
  bool Leave(Client& client, Channel& channel);
  static void NewChannelKey(Channel& channel);

  std::size_t ClientCount() const { return clients_.size(); }
  std::size_t ChannelCount() const { return channels_.size(); }

 private:
  Result<Bytes> FreeClientId(std::string_view preparedNickname) const;

  IdFactory ids_;
  std::map<Bytes, std::unique_ptr<Client>, BytesLess> clients_;
  std::map<Bytes, std::unique_ptr<Channel>, BytesLess> channels_;
  std::map<std::string, Channel*, std::less<>> channelNames_;
};

}  // namespace silc::server
