// SPDX-License-Identifier: Apache-2.0
// Runs two state machines against each other in memory, carrying the packets of one to the other.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "silc/ske/Machine.h"

namespace silc::ske::test {

// A packet with the keys that protected it, as the sender had them installed when it went out.
struct InFlight {
  Packet packet;
  std::optional<DirectionKeys> keys;
};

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
  // Packets that arrived under other keys than the receiver had installed for them at that moment.
  int keyMismatches = 0;
  // Called on every packet before delivery; may change or drop it (return false).
  std::function<bool(const Side& from, Packet& packet)> tamper;

  void Apply(Side& side, Step step, std::deque<InFlight>& outbox) {
    for (Effect& effect : step.effects) {
      switch (effect.kind) {
        case Effect::Kind::Send:
          log.push_back(side.name + " sends " + std::to_string(int(effect.packet.type)));
          side.sent.push_back(effect.packet);
          outbox.push_back({effect.packet, side.sendKeys});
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
  void Run(Step first, bool bStarts = false) {
    std::deque<InFlight> toB, toA;
    if (bStarts)
      Apply(b, std::move(first), toA);
    else
      Apply(a, std::move(first), toB);
    for (int round = 0; round < 50 && (!toA.empty() || !toB.empty()); ++round) {
      Deliver(a, b, toB, toA);
      Deliver(b, a, toA, toB);
    }
  }

  static bool SameKeys(const std::optional<DirectionKeys>& x, const std::optional<DirectionKeys>& y) {
    if (!x || !y) return !x && !y;
    return x->key == y->key && x->iv == y->iv && x->hmacKey == y->hmacKey && x->ctrNonce == y->ctrNonce;
  }

  void Deliver(Side& from, Side& to, std::deque<InFlight>& inbox, std::deque<InFlight>& reply) {
    while (!inbox.empty()) {
      InFlight flight = std::move(inbox.front());
      inbox.pop_front();
      Packet& packet = flight.packet;
      if (tamper && !tamper(from, packet)) continue;
      if (!SameKeys(flight.keys, to.receiveKeys)) ++keyMismatches;
      Apply(to, to.machine->Receive(static_cast<std::uint8_t>(packet.type), packet.payload), reply);
    }
  }
};

}  // namespace silc::ske::test
