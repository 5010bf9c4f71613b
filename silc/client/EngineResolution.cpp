// Resolution of unknown client IDs by WHOIS: work that needs a nickname waits, in arrival order, for the answer.
#include <algorithm>

#include "silc/client/EngineState.h"
#include "silc/wire/Names.h"

namespace silc::client {

using wire::CommandId;

bool EngineState::Known(ByteView id) const {
  if (unresolvable_.contains(id)) return true;
  const ClientEntry* entry = entries_.FindClient(id);
  return entry != nullptr && !entry->nickname.empty();
}

void EngineState::WhenKnown(std::vector<Bytes> ids, std::function<void()> resume, std::vector<Bytes> keysFor) {
  std::erase_if(ids, [this](const Bytes& id) { return Known(id); });
  if (ids.empty() && keysFor.empty()) return resume();
  std::vector<Bytes> ask;
  for (const Bytes& id : ids)
    if (!resolving_.contains(id)) ask.push_back(id);
  if (!ask.empty()) AskWhois(ask);
  Hold({std::move(ids), std::move(resume), std::move(keysFor)});
}

// Queues work in arrival order. Work that turns out to wait while held work is being resumed takes the place
// of what is resumed, at the front, so nothing overtakes it.
void EngineState::Hold(HeldWork work) {
  if (held_.size() >= kMaxHeld) {
    Say(MessageType::Warning, "too much waits for unknown clients; the oldest is dropped");
    held_.pop_front();
  }
  if (resuming_) return held_.push_front(std::move(work));
  held_.push_back(std::move(work));
  Resolved({});
}

void EngineState::HoldPacket(const wire::Packet& packet) {
  Hold({{}, [this, copy = packet] { Dispatch(copy); }});
}

// One WHOIS for the IDs, arguments 4, 5, 6, ... (as many as one command carries; the rest stay unknown).
void EngineState::AskWhois(const std::vector<Bytes>& ids) {
  constexpr std::size_t kMaxAsked = 250;
  std::vector<Bytes> asked(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), kMaxAsked)));
  std::vector<Bytes> payloads;
  std::vector<wire::Argument> args;
  for (const Bytes& id : asked) payloads.push_back(wire::EncodeIdPayload(*wire::Id::Make(wire::IdType::Client, id)));
  for (std::size_t i = 0; i < payloads.size(); ++i) args.push_back({static_cast<std::uint8_t>(4 + i), payloads[i]});
  bool sent = SendCommand(CommandId::Whois, 0, args, Purpose::Whois, asked) != 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (sent && i < asked.size()) resolving_.insert(ids[i]);
    else MarkUnresolvable(ids[i]);
  }
}

// Runs the held work from the front, in arrival order, as far as its IDs are known now.
void EngineState::Resolved(const std::vector<Bytes>& ids) {
  for (const Bytes& id : ids) resolving_.erase(id);
  if (resuming_) return;
  while (!held_.empty() && phase_ != Phase::Closed) {
    auto& waiting = held_.front().waitingFor;
    std::erase_if(waiting, [this](const Bytes& id) { return Known(id); });
    auto& keys = held_.front().keysFor;
    std::erase_if(keys, [this](const Bytes& id) { return !KeyPending(id); });
    if (!waiting.empty() || !keys.empty()) return;
    auto resume = std::move(held_.front().resume);
    held_.pop_front();
    resuming_ = true;
    resume();
    resuming_ = false;
  }
}

void EngineState::OnWhoisReply(const wire::CommandPayload& reply, const wire::CommandStatus& status,
                               PendingCommand& pending, bool last) {
  auto idArg = reply.arguments.Get(2);
  auto nick = reply.arguments.Get(3);
  auto user = reply.arguments.Get(4);
  auto real = reply.arguments.Get(5);
  if (!wire::IsErrorStatus(status.status) && idArg && nick && user && real && !nick->empty() && !user->empty()) {
    auto id = wire::DecodeIdPayload(*idArg);
    ClientEntry* entry = id && id->Type() == wire::IdType::Client ? entries_.AddClient(id->Raw()) : nullptr;
    if (entry != nullptr) {
      entry->nickname = std::string(NicknameOf(AsText(*nick)));
      entry->username = std::string(AsText(*user));
      entry->realname = std::string(AsText(*real));
    }
  }
  if (!last) return;
  // Whatever the server could not tell stays unknown for good: the held work goes on without it.
  for (const Bytes& id : pending.ids)
    if (!Known(id)) MarkUnresolvable(id);
  Resolved(pending.ids);
}

void EngineState::MarkUnresolvable(const Bytes& id) {
  // Forgetting is safe: an ID asked for again is only looked up once more.
  if (unresolvable_.size() >= Entries::kMaxClients) unresolvable_.clear();
  unresolvable_.insert(id);
}

}  // namespace silc::client
