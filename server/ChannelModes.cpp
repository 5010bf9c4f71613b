// SPDX-License-Identifier: Apache-2.0
// CMODE: the channel's mode. Only the private-key mode (0x4) can be changed here: while it is set the members
// use keys of their own, so the server hands out no channel key; clearing it gives the channel a fresh one.
#include "server/Server.h"

namespace silc::server {

namespace {

constexpr std::uint32_t kChangeableModes = wire::kChannelModePrivateKey;

}  // namespace

bool Server::UsesPrivateKeys(const Channel& channel) { return (channel.mode & wire::kChannelModePrivateKey) != 0; }

// (1) channel ID, (2) the new mode mask; without (2) the reply only tells the mode. Founders and operators
// (member mode 0x1 or 0x2) may change it.
void Server::CommandCmode(Connection& conn, const wire::CommandPayload& cmd) {
  Channel* channel = JoinedChannelArgument(conn, cmd);
  if (!channel) return;
  const ByteView idArg = *cmd.arguments.Get(1);
  const Member* member = FindMember(*channel, *conn.client);

  std::uint32_t mode = channel->mode;
  if (auto maskArg = cmd.arguments.Get(2)) {
    ByteReader in(*maskArg);
    if (!in.U32(mode) || !in.AtEnd())
      return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::UnknownMode, {{2, idArg}});
  }
  const std::uint32_t changed = mode ^ channel->mode;
  if ((changed & ~kChangeableModes) != 0)
    return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::UnknownMode, {{2, idArg}});
  if (changed != 0 && (member->mode & Registry::kFounderAndOperator) == 0)
    return ReplyError(conn, cmd.command, cmd.ident, wire::StatusCode::NoChannelPriv, {{2, idArg}});

  Bytes idPayload = wire::EncodeIdPayload(ChannelIdOf(*channel));
  Bytes maskPayload = U32Bytes(mode);
  Reply(conn, cmd.command, cmd.ident, {}, {{2, idPayload}, {3, maskPayload}});
  if (changed == 0) return;
  channel->mode = mode;
  log_.Info(conn.Peer(), conn.client->nickname + " set the mode of " + channel->name + " to " +
                             std::to_string(mode));
  // Every member hears of it, the one who changed it too, as real servers do.
  Bytes changer = wire::EncodeIdPayload(ClientIdOf(*conn.client));
  SendChannelNotify(*channel, wire::NotifyType::CmodeChange,
                    {{1, changer}, {2, maskPayload}, {3, AsBytes(Registry::kChannelCipher)},
                     {4, AsBytes(Registry::kChannelHmac)}});
  if (!UsesPrivateKeys(*channel)) {
    Registry::NewChannelKey(*channel);
    SendChannelKey(*channel, nullptr);
  }
}

}  // namespace silc::server
