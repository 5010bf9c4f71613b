// SPDX-License-Identifier: Apache-2.0
// The clients and channels one connection knows, by raw ID. Entries live as long as the connection, so pointers
// handed to the application stay valid; the number of clients is capped so a server cannot grow it for ever.
#pragma once

#include <algorithm>
#include <map>
#include <memory>

#include "silc/client/Client.h"

namespace silc::client {

// "nick@server" as WHOIS, IDENTIFY and NICK_CHANGE give it: the nickname is the part before the "@".
inline std::string_view NicknameOf(std::string_view text) { return text.substr(0, text.find('@')); }

// Orders raw IDs and looks them up by view, without building a key per look-up.
struct IdLess {
  using is_transparent = void;
  bool operator()(ByteView a, ByteView b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  }
};

class Entries {
 public:
  static constexpr std::size_t kMaxClients = 65536;

  ClientEntry* FindClient(ByteView id);
  const ClientEntry* FindClient(ByteView id) const;
  // The entry for id, created when new; null when the cap is reached.
  ClientEntry* AddClient(ByteView id);
  ChannelEntry* FindChannel(ByteView id);
  ChannelEntry& AddChannel(ByteView id);

  // Member list changes.
  static void AddMember(ChannelEntry& channel, ClientEntry* client, std::uint32_t mode);
  static void RemoveMember(ChannelEntry& channel, const ClientEntry* client);
  static bool IsMember(const ChannelEntry& channel, const ClientEntry* client);
  // Removes the client from every channel (signoff).
  void RemoveFromAllChannels(const ClientEntry* client);
  // Puts to in from's place in every member list (a nickname change gives a client a new ID).
  void ReplaceMember(const ClientEntry* from, ClientEntry* to);

 private:
  static Bytes Key(ByteView id) { return Bytes(id.begin(), id.end()); }

  std::map<Bytes, std::unique_ptr<ClientEntry>, IdLess> clients_;
  std::map<Bytes, std::unique_ptr<ChannelEntry>, IdLess> channels_;
};

}  // namespace silc::client
