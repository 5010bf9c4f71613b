// SPDX-License-Identifier: Apache-2.0
#include "silc/client/Client.h"

#include <ares.h>

#include <algorithm>

#include "silc/client/ClientImpl.h"
#include "silc/client/Engine.h"
#include "silc/client/Nickname.h"
#include "silc/client/OutputDrain.h"
#include "silc/wire/NamePrep.h"
#include "silc/ske/KeyDerivation.h"
#include "silc/wire/Ids.h"

namespace silc::client {

bool LibraryInit() { return ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS; }

std::unique_ptr<Client> Client::Create(const ClientOperations& ops, const ClientParams* params, void* application,
                                       const char* version) {
  return std::unique_ptr<Client>(new Client(std::make_unique<ClientImpl>(ops, params, application, version)));
}

Client::Client(std::unique_ptr<ClientImpl> impl) : impl_(std::move(impl)) {}

Client::~Client() = default;

void* Client::Application() const { return impl_->application_; }

void Client::SetUserName(std::string name) { impl_->username_ = std::move(name); }
void Client::SetHostName(std::string name) { impl_->hostname_ = std::move(name); }
void Client::SetRealName(std::string name) { impl_->realname_ = std::move(name); }
void Client::SetNickname(std::string name) { impl_->nickname_ = std::move(name); }

std::string Client::RegisterUnderAnotherName(const Refusal& refusal) {
  const std::string& nickname = impl_->nickname_.empty() ? impl_->params_.nickname : impl_->nickname_;
  const std::string& wanted = nickname.empty() ? impl_->username_ : nickname;
  impl_->registerAs_ = wire::SameIdentifier(wanted, refusal.nickname) ? AnotherNickname(wanted) : wanted;
  return impl_->registerAs_;
}

bool Client::Init() {
  if (impl_->username_.empty()) impl_->username_ = UserName();
  if (impl_->hostname_.empty()) impl_->hostname_ = HostName();
  if (impl_->realname_.empty()) impl_->realname_ = RealName();
  return !impl_->username_.empty() && !impl_->hostname_.empty();
}

Connection* Client::ConnectToServer(std::string_view host, std::uint16_t port, void* context) {
  EngineSettings settings;
  settings.host = std::string(host);
  settings.port = port;
  settings.username = impl_->username_;
  settings.hostname = impl_->hostname_;
  settings.realname = impl_->realname_;
  settings.nickname = impl_->nickname_.empty() ? impl_->params_.nickname : impl_->nickname_;
  settings.registerAs = impl_->registerAs_;
  settings.version = impl_->version_;
  settings.keyExchangeTimeout = std::chrono::seconds(impl_->params_.keyExchangeTimeoutSeconds);
  settings.rekeyInterval = std::chrono::seconds(impl_->params_.rekeySeconds);
  settings.probeAfterSilence = std::chrono::seconds(impl_->params_.probeAfterSilenceSeconds);
  settings.probeAnswerWait = std::chrono::seconds(impl_->params_.probeAnswerSeconds);
  settings.keyPair = impl_->keyPair_.get();
  impl_->connections_.push_back(std::make_unique<NetConnection>(
      impl_->ops_, this, std::move(settings), context, std::chrono::seconds(impl_->params_.connectTimeoutSeconds)));
  return impl_->connections_.back().get();
}

void Client::RunOnce() {
  if (impl_->inPass_) return;
  impl_->inPass_ = true;
  TimePoint now = Clock::now();
  // Callbacks may open connections: those wait for the next pass.
  std::size_t count = impl_->connections_.size();
  for (std::size_t i = 0; i < count; ++i) impl_->connections_[i]->Step(now);
  std::erase_if(impl_->connections_, [](const auto& c) { return c->Gone(); });
  impl_->inPass_ = false;
}

namespace {

NetConnection* Find(ClientImpl& impl, Connection* conn) {
  for (auto& c : impl.connections_)
    if (c.get() == conn && !c->Gone()) return c.get();
  return nullptr;
}

// The engine of an open connection, for the application's calls on it; null for one that is gone.
Engine* EngineOf(ClientImpl& impl, Connection* conn) {
  NetConnection* c = Find(impl, conn);
  return c != nullptr ? &c->GetEngine() : nullptr;
}

}  // namespace

std::uint16_t Client::SendCommand(Connection* conn, std::uint8_t command, std::uint16_t ident,
                                  std::initializer_list<CommandArgument> arguments) {
  return SendCommand(conn, command, ident, std::vector<CommandArgument>(arguments));
}

std::uint16_t Client::SendCommand(Connection* conn, std::uint8_t command, std::uint16_t ident,
                                  const std::vector<CommandArgument>& arguments) {
  Engine* e = EngineOf(*impl_, conn);
  return e ? e->SendCommand(command, ident, arguments) : 0;
}

bool Client::SendChannelMessage(Connection* conn, ChannelEntry* channel, std::uint16_t flags, ByteView message) {
  Engine* e = EngineOf(*impl_, conn);
  return e && e->SendChannelMessage(channel, flags, message);
}

std::size_t Client::MaxChannelMessage(Connection* conn, const ChannelEntry* channel) {
  Engine* e = EngineOf(*impl_, conn);
  return e ? e->MaxChannelMessage(channel) : 0;
}

bool Client::SendPrivateMessage(Connection* conn, ByteView clientId, std::uint16_t flags, ByteView message) {
  NetConnection* c = Find(*impl_, conn);
  return c && c->GetEngine().SendPrivateMessage(clientId, flags, message);
}

bool Client::SendChannelEntity(Connection* conn, ChannelEntry* channel, std::uint16_t flags, Bytes entity) {
  Engine* e = EngineOf(*impl_, conn);
  return e && e->SendChannelEntity(channel, flags, std::move(entity));
}

std::size_t Client::QueuedBytes(Connection* conn) {
  Engine* e = EngineOf(*impl_, conn);
  return e ? e->QueuedBytes() : 0;
}

Undelivered Client::TakeUndelivered(Connection* conn) {
  Engine* e = EngineOf(*impl_, conn);
  return e != nullptr && e->Finished() ? e->TakeUndelivered() : Undelivered{};
}

ChannelSecretKey ChannelSecretKey::FromSecret(ByteView secret) { return ChannelSecretKey(Secret(ske::ChannelPrivateKey(secret))); }

std::uint32_t Client::AddChannelPrivateKey(Connection* conn, ChannelEntry* channel, const ChannelSecretKey& key) {
  Engine* e = EngineOf(*impl_, conn);
  return e ? e->AddChannelPrivateKey(channel, key.Key()) : 0;
}

bool Client::RemoveChannelPrivateKey(Connection* conn, ChannelEntry* channel, std::uint32_t key) {
  Engine* e = EngineOf(*impl_, conn);
  return e && e->RemoveChannelPrivateKey(channel, key);
}

bool Client::SetCurrentChannelPrivateKey(Connection* conn, ChannelEntry* channel, std::uint32_t key) {
  Engine* e = EngineOf(*impl_, conn);
  return e && e->SetCurrentChannelPrivateKey(channel, key);
}

bool Client::SetChannelPrivateOnly(Connection* conn, ChannelEntry* channel, bool on) {
  Engine* e = EngineOf(*impl_, conn);
  return e && e->SetChannelPrivateOnly(channel, on);
}

std::uint16_t Client::SetChannelMode(Connection* conn, ChannelEntry* channel, std::uint32_t mode) {
  Engine* e = EngineOf(*impl_, conn);
  return e ? e->SetChannelMode(channel, mode) : 0;
}

void Client::CloseConnection(Connection* conn) {
  NetConnection* c = Find(*impl_, conn);
  if (c == nullptr) return;
  c->Abandon();
  if (!impl_->inPass_) std::erase_if(impl_->connections_, [](const auto& x) { return x->Gone(); });
}

std::unique_ptr<OutputDrain> Client::StopAndDrain(std::chrono::milliseconds limit) {
  auto drain = std::make_unique<OutputDrain>(Clock::now() + limit);
  for (auto& c : impl_->connections_) c->HandOver(*drain);
  Stop();
  drain->Step();
  return drain;
}

void Client::Stop() {
  for (auto& c : impl_->connections_) c->Abandon();
  if (!impl_->inPass_) impl_->connections_.clear();
}

std::uint32_t MemberModeOf(const ChannelEntry& channel, ByteView clientId) {
  for (const ChannelMember& member : channel.members)
    if (member.client != nullptr && std::ranges::equal(member.client->id, clientId)) return member.mode;
  return 0;
}

Bytes EncodeClientIdPayload(const Connection& conn) {
  auto id = wire::Id::Make(wire::IdType::Client, conn.LocalId());
  return id ? wire::EncodeIdPayload(*id) : Bytes{};
}

}  // namespace silc::client
