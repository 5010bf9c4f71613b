// Runs two state machines against each other in memory, carrying the packets of one to the other.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "silc/ske/Machine.h"

namespace silc::ske::test {

struct Side {
  std::string name;
  Machine* machine = nullptr;
  std::optional<DirectionKeys> sendKeys, receiveKeys;
  std::vector<Packet> sent;
  Step last;
};

// Every effect of both sides in order, e.g. "I sends 13", "R installs send keys".
struct Pump {
  Side a, b;
  std::vector<std::string> log;
  // Called on every packet before delivery; may change or drop it (return false).
  std::function<bool(const Side& from, Packet& packet)> tamper;

  void Apply(Side& side, Step step, std::deque<Packet>& outbox) {
    for (Effect& effect : step.effects) {
      switch (effect.kind) {
        case Effect::Kind::Send:
          log.push_back(side.name + " sends " + std::to_string(int(effect.packet.type)));
          side.sent.push_back(effect.packet);
          outbox.push_back(effect.packet);
          break;
        case Effect::Kind::InstallSendKeys:
          log.push_back(side.name + " installs send keys");
          side.sendKeys = effect.keys;
          break;
        case Effect::Kind::InstallReceiveKeys:
          log.push_back(side.name + " installs receive keys");
          side.receiveKeys = effect.keys;
          break;
      }
    }
    side.last = std::move(step);
  }

  // Delivers packets both ways until nothing is in flight; bounded so a looping exchange cannot hang a test.
  void Run(Step first) {
    std::deque<Packet> toB, toA;
    Apply(a, std::move(first), toB);
    for (int round = 0; round < 50 && (!toA.empty() || !toB.empty()); ++round) {
      Deliver(a, b, toB, toA);
      Deliver(b, a, toA, toB);
    }
  }

  void Deliver(Side& from, Side& to, std::deque<Packet>& inbox, std::deque<Packet>& reply) {
    while (!inbox.empty()) {
      Packet packet = std::move(inbox.front());
      inbox.pop_front();
      if (tamper && !tamper(from, packet)) continue;
      Apply(to, to.machine->Receive(static_cast<std::uint8_t>(packet.type), packet.payload), reply);
    }
  }
};

}  // namespace silc::ske::test
