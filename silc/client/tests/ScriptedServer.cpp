// SPDX-License-Identifier: Apache-2.0
#include "silc/client/tests/ScriptedServer.h"

#include "silc/core/Random.h"
#include "silc/wire/ChannelKey.h"
#include "silc/wire/Names.h"
#include "silc/wire/Registration.h"

namespace silc::client::testing {

namespace {

using wire::PacketType;

const std::uint8_t kServerIdBytes[] = {0x7F, 0x00, 0x00, 0x01, 0xC2, 0x02, 0x00, 0xFF};
const std::uint8_t kChannelIdBytes[] = {0x7F, 0x00, 0x00, 0x01, 0xC2, 0x02, 0x12, 0x34};
constexpr auto kNoSuchClientId = static_cast<std::uint8_t>(wire::StatusCode::NoSuchClientId);

const keys::KeyPair& MakePair(const char* user) {
  keys::Identifier owner{user, "localhost", "Test", "", "", "", ""};
  auto* pair = new keys::KeyPair(*keys::KeyPair::Generate(owner, 1024));
  return *pair;
}

}  // namespace

const keys::KeyPair& ServerKeyPair() {
  static const keys::KeyPair& pair = MakePair("server");
  return pair;
}

const keys::KeyPair& ClientKeyPair() {
  static const keys::KeyPair& pair = MakePair("client");
  return pair;
}

const keys::KeyPair& MemberKeyPair() {
  static const keys::KeyPair& pair = MakePair("member");
  return pair;
}

const keys::KeyPair& StrangerKeyPair() {
  static const keys::KeyPair& pair = MakePair("stranger");
  return pair;
}

wire::ClientId MakeClientId(std::uint8_t tag, std::uint8_t serverHost) {
  std::uint8_t raw[16] = {0x7F, 0, 0, serverHost, tag};
  for (int i = 5; i < 16; ++i) raw[i] = static_cast<std::uint8_t>(tag * 7 + i);
  return *wire::ClientId::FromRaw(raw);
}

ScriptedServer::ScriptedServer()
    : serverId(*wire::Id::Make(wire::IdType::Server, kServerIdBytes)),
      channelId(*wire::Id::Make(wire::IdType::Channel, kChannelIdBytes)),
      clientId(MakeClientId(1).AsId()) {
  Bytes raw = RandomBytes(32);
  keys_.push_back(Key{raw, std::move(*wire::ChannelKey::Create("aes-256-cbc", raw, "hmac-sha1-96"))});
}

void ScriptedServer::Receive(ByteView bytes) {
  if (!failure.empty() || silent) return;
  if (Status fed = reader_.Feed(bytes); !fed) {
    failure = fed.ErrorText();
    return;
  }
  while (failure.empty()) {
    auto packet = reader_.Next();
    if (!packet) {
      failure = packet.ErrorText();
      return;
    }
    if (!packet->has_value()) return;
    Dispatch(**packet);
  }
}

void ScriptedServer::AddMember(const wire::ClientId& id, const std::string& nickname) {
  Bytes raw(id.Raw().begin(), id.Raw().end());
  channelMembers.push_back(raw);
  directory[raw] = {nickname, nickname + "@host", nickname + " Example"};
}

Bytes ScriptedServer::TakeOutput() { return std::exchange(out_, {}); }

void ScriptedServer::Send(PacketType type, const wire::Id& dst, ByteView data, const wire::Id* src) {
  wire::OutgoingPacket packet{type, 0, src ? *src : serverId, dst, data};
  if (Status sent = sender_.Encode(packet, out_); !sent) failure = sent.ErrorText();
}

void ScriptedServer::SendNotify(wire::NotifyType type, std::vector<wire::Argument> args, const wire::Id& dst) {
  Send(PacketType::Notify, dst, *wire::EncodeNotify(type, args));
}

void ScriptedServer::SendReply(wire::CommandId command, std::uint16_t ident, std::uint8_t status,
                               std::vector<wire::Argument> args, std::uint8_t error) {
  Bytes statusBytes = wire::EncodeStatus({status, error});
  args.insert(args.begin(), {1, statusBytes});
  Send(PacketType::CommandReply, wire::Id{}, *wire::EncodeCommand(command, ident, args));
}

void ScriptedServer::Dispatch(const wire::Packet& packet) {
  if (!keyed_) return OnKeyExchange(packet);
  received.push_back(packet);
  switch (packet.type) {
    case PacketType::ConnectionAuthRequest:
      if (answerAuthRequest)
        Send(PacketType::ConnectionAuthRequest, wire::Id{}, Bytes{0, 1, 0, static_cast<std::uint8_t>(authMethod)});
      return;
    case PacketType::ConnectionAuth:
      if (acceptAuth) return Send(PacketType::Success, wire::Id{}, U32Bytes(0));
      return Send(PacketType::Failure, wire::Id{}, U32Bytes(1));
    case PacketType::NewClient:
      if (!answerNewClient) return;
      Send(PacketType::NewId, wire::Id{}, wire::EncodeNewId(clientId));
      return SendNotify(wire::NotifyType::None, {{1, AsBytes("Welcome to the SILC Network")}}, wire::Id{});
    case PacketType::Command: return OnCommand(packet);
    case PacketType::Rekey:
    case PacketType::RekeyDone:
    case PacketType::KeyExchange1:
    case PacketType::KeyExchange2: return OnRekey(packet);
    default: return;
  }
}

bool ScriptedServer::Apply(const ske::Step& step) {
  for (const ske::Effect& effect : step.effects) {
    if (effect.kind == ske::Effect::Kind::Send)
      Send(effect.packet.type, wire::Id{}, effect.packet.payload);
    else if (effect.kind == ske::Effect::Kind::InstallSendKeys)
      (void)sender_.SetKeys(effect.keys);
    else
      (void)reader_.SetKeys(effect.keys);
  }
  if (step.Failed()) failure = step.error.reason;
  return step.Done();
}

void ScriptedServer::OnKeyExchange(const wire::Packet& packet) {
  if (!responder_) {
    ske::ResponderConfig config;
    config.keyPair = &ServerKeyPair();
    config.version = version;
    config.supported = supported;
    config.pfs = pfs;
    responder_.emplace(std::move(config));
  }
  keyed_ = Apply(responder_->Receive(static_cast<std::uint8_t>(packet.type), packet.data));
  if (keyed_) session_ = responder_->Result();
}

void ScriptedServer::StartRekey() {
  auto initiator = std::make_unique<ske::RekeyInitiator>(*session_);
  ske::Step step = initiator->Start();
  rekey_ = std::move(initiator);
  Apply(step);
}

void ScriptedServer::OnRekey(const wire::Packet& packet) {
  if (!answerRekey) {
    silent = true;  // what follows is under keys this server never made
    return;
  }
  if (!rekey_) rekey_ = std::make_unique<ske::RekeyResponder>(*session_, &ServerKeyPair());
  if (!Apply(rekey_->Receive(static_cast<std::uint8_t>(packet.type), packet.data))) return;
  session_->keys = rekey_->NewKeys();
  rekey_.reset();
  ++rekeysDone;
}

std::vector<wire::CommandPayload> ScriptedServer::Commands(wire::CommandId command) const {
  std::vector<wire::CommandPayload> out;
  for (const wire::Packet& p : received) {
    if (p.type != PacketType::Command) continue;
    auto decoded = wire::DecodeCommand(p.data);
    if (decoded && decoded->command == command) out.push_back(*decoded);
  }
  return out;
}

const wire::Packet* ScriptedServer::Last(PacketType type) const {
  for (auto it = received.rbegin(); it != received.rend(); ++it)
    if (it->type == type) return &*it;
  return nullptr;
}

void ScriptedServer::OnCommand(const wire::Packet& packet) {
  auto command = wire::DecodeCommand(packet.data);
  if (!command) {
    failure = "bad command: " + command.ErrorText();
    return;
  }
  switch (command->command) {
    case wire::CommandId::Join: return OnJoin(*command);
    case wire::CommandId::Whois:
      if (!answerWhois) return heldWhois_.push_back(packet.data);
      return OnWhois(*command);
    case wire::CommandId::Getkey: return OnGetKey(*command);
    case wire::CommandId::Ping:
      if (answerPing) SendReply(command->command, command->ident, 0, {});
      return;
    case wire::CommandId::Identify:
    case wire::CommandId::Info: return SendReply(command->command, command->ident, 0, {});
    default: return;
  }
}

Bytes ScriptedServer::ChannelKeyPayload() const {
  return wire::EncodeChannelKey(*wire::ChannelId::From(channelId), "aes-256-cbc", keys_.back().raw);
}

void ScriptedServer::OnJoin(const wire::CommandPayload& command) {
  std::vector<Bytes> ids{wire::EncodeIdPayload(clientId)};
  for (const Bytes& member : channelMembers)
    ids.push_back(wire::EncodeIdPayload(*wire::Id::Make(wire::IdType::Client, member)));
  Bytes list, modes;
  ByteWriter listOut(list), modesOut(modes);
  for (const Bytes& id : ids) {
    listOut.Raw(id);
    modesOut.U32(list.size() == id.size() ? 3 : 0);
  }
  Bytes channel = wire::EncodeIdPayload(channelId), joiner = wire::EncodeIdPayload(clientId);
  Bytes mode = U32Bytes(0), created = U32Bytes(1), count = U32Bytes(static_cast<std::uint32_t>(ids.size()));
  Bytes key = ChannelKeyPayload();
  SendReply(wire::CommandId::Join, command.ident, 0,
            {{2, *command.arguments.Get(1)}, {3, channel}, {4, joiner}, {5, mode}, {6, created}, {7, key},
             {11, AsBytes("hmac-sha1-96")}, {12, count}, {13, list}, {14, modes}});
}

void ScriptedServer::AnswerHeldWhois() {
  for (const Bytes& payload : std::exchange(heldWhois_, {})) OnWhois(*wire::DecodeCommand(payload));
}

// One reply per ID asked for; several replies form a list (LIST_START, LIST_ITEM, LIST_END in the status byte),
// where an ID nobody knows carries its error in the error byte.
void ScriptedServer::OnWhois(const wire::CommandPayload& command) {
  const auto& args = command.arguments.All();
  for (std::size_t i = 0; i < args.size(); ++i) {
    auto id = wire::DecodeIdPayload(args[i].data);
    std::uint8_t status = args.size() == 1 ? 0 : i == 0 ? 1 : i + 1 == args.size() ? 3 : 2;
    auto known = id ? directory.find(Bytes(id->Raw().begin(), id->Raw().end())) : directory.end();
    if (known == directory.end()) {
      if (args.size() == 1) SendReply(wire::CommandId::Whois, command.ident, kNoSuchClientId, {{2, args[i].data}});
      else SendReply(wire::CommandId::Whois, command.ident, status, {{2, args[i].data}}, kNoSuchClientId);
      continue;
    }
    std::string nick = known->second.nickname + "@scripted";
    SendReply(wire::CommandId::Whois, command.ident, status,
              {{2, args[i].data}, {3, AsBytes(nick)}, {4, AsBytes(known->second.username)},
               {5, AsBytes(known->second.realname)}});
  }
}

void ScriptedServer::OnGetKey(const wire::CommandPayload& command) {
  if (!answerGetKey) return;
  auto idArg = command.arguments.Get(1).value_or(ByteView{});
  auto id = wire::DecodeIdPayload(idArg);
  auto known = id ? publicKeys.find(Bytes(id->Raw().begin(), id->Raw().end())) : publicKeys.end();
  if (known == publicKeys.end())
    return SendReply(wire::CommandId::Getkey, command.ident, kNoSuchClientId, {{2, idArg}});
  Bytes payload = wire::EncodePublicKeyPayload(wire::kSilcPublicKey, known->second);
  SendReply(wire::CommandId::Getkey, command.ident, 0, {{2, idArg}, {3, payload}});
}

void ScriptedServer::RekeyChannel() {
  Bytes raw = RandomBytes(32);
  keys_.push_back(Key{raw, std::move(*wire::ChannelKey::Create("aes-256-cbc", raw, "hmac-sha1-96"))});
  Send(PacketType::ChannelKey, channelId, ChannelKeyPayload());
}

void ScriptedServer::RelayMessage(const wire::ClientId& from, std::uint16_t flags, std::string_view text,
                                  int keyAge, const wire::MessageSigner* signer) {
  RelayMessageUnder(keys_[keys_.size() - 1 - static_cast<std::size_t>(keyAge)].key, from, flags, text, signer);
}

void ScriptedServer::RelayMessageUnder(wire::ChannelKey& key, const wire::ClientId& from, std::uint16_t flags,
                                       std::string_view text, const wire::MessageSigner* signer) {
  auto payload = key.Encrypt(flags, AsBytes(text), from, *wire::ChannelId::From(channelId), signer);
  Send(PacketType::ChannelMessage, channelId, *payload, &from.AsId());
}

Result<wire::ChannelMessage> ScriptedServer::OpenMessage(const wire::Packet& packet) {
  return keys_.back().key.Decrypt(packet.data, *wire::ClientId::From(packet.src),
                                  *wire::ChannelId::From(packet.dst));
}

}  // namespace silc::client::testing
