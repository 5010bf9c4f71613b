// SPDX-License-Identifier: Apache-2.0
// The state machines driving real packet protection: a connection over the packet layer must carry traffic
// after its key exchange and after re-keys started by either side.
#include <gtest/gtest.h>

#include <deque>

#include "TestSupport.h"
#include "silc/ske/Initiator.h"
#include "silc/ske/Rekey.h"
#include "silc/ske/Responder.h"
#include "silc/wire/PacketReader.h"
#include "silc/wire/PacketSender.h"

namespace silc::ske {
namespace {

struct Endpoint {
  wire::PacketSender sender;
  wire::PacketReader reader;
  Machine* machine = nullptr;
  Step last;
};

// Two endpoints joined by a byte pipe in each direction.
struct Link {
  Endpoint client, server;
  std::deque<Bytes> toServer, toClient;

  void Apply(Endpoint& from, Step step) {
    std::deque<Bytes>& out = &from == &client ? toServer : toClient;
    for (const Effect& e : step.effects) {
      if (e.kind == Effect::Kind::Send) {
        wire::OutgoingPacket p;
        p.type = e.packet.type;
        p.data = e.packet.payload;
        auto bytes = from.sender.Encode(p);
        ASSERT_TRUE(bytes) << bytes.ErrorText();
        out.push_back(*bytes);
      } else if (e.kind == Effect::Kind::InstallSendKeys) {
        ASSERT_TRUE(from.sender.SetKeys(e.keys));
      } else {
        ASSERT_TRUE(from.reader.SetKeys(e.keys));
      }
    }
    from.last = std::move(step);
  }

  // Reads one packet that arrived at `to`; nullopt when the reader refused it.
  std::optional<wire::Packet> Read(Endpoint& to, std::deque<Bytes>& in) {
    Bytes bytes = std::move(in.front());
    in.pop_front();
    EXPECT_TRUE(to.reader.Feed(bytes));
    auto packet = to.reader.Next();
    if (!packet || !*packet) return std::nullopt;
    return **packet;
  }

  void Run(Endpoint& starter, Step first) {
    Apply(starter, std::move(first));
    for (int round = 0; round < 50 && (!toServer.empty() || !toClient.empty()); ++round) {
      Deliver(server, toServer);
      Deliver(client, toClient);
    }
  }

  void Deliver(Endpoint& to, std::deque<Bytes>& in) {
    while (!in.empty()) {
      auto packet = Read(to, in);
      ASSERT_TRUE(packet) << "packet refused by the reader";
      Apply(to, to.machine->Receive(static_cast<std::uint8_t>(packet->type), packet->data));
    }
  }

  // A data packet each way must arrive intact under the current keys.
  void ExpectTraffic() {
    const Bytes text = {'h', 'i'};
    for (Endpoint* from : {&client, &server}) {
      Endpoint& to = from == &client ? server : client;
      std::deque<Bytes>& pipe = from == &client ? toServer : toClient;
      wire::OutgoingPacket p;
      p.type = wire::PacketType::Notify;
      p.data = text;
      pipe.push_back(*from->sender.Encode(p));
      auto packet = Read(to, pipe);
      ASSERT_TRUE(packet);
      EXPECT_EQ(packet->data, text);
    }
  }
};

InitiatorConfig ClientConfig() {
  InitiatorConfig config;
  config.keyPair = &test::ClientKey();
  return config;
}

ResponderConfig ServerConfig() {
  ResponderConfig config;
  config.keyPair = &test::ServerKey();
  return config;
}

// A key exchange over a link, the client side as initiator.
struct Exchanged {
  Initiator initiator;
  Responder responder;
  Link link;

  Exchanged(InitiatorConfig ic, ResponderConfig rc) : initiator(std::move(ic)), responder(std::move(rc)) {
    link.client.machine = &initiator;
    link.server.machine = &responder;
    link.Run(link.client, initiator.Start());
  }
};

TEST(WireLink, TrafficFlowsAfterKeyExchangeAndEveryRekey) {
  struct Case {
    const char* cipher;
    bool pfs;
  };
  for (const Case& c : {Case{"aes-256-ctr", false}, Case{"aes-256-cbc", false}, Case{"aes-256-ctr", true}}) {
    SCOPED_TRACE(std::string(c.cipher) + (c.pfs ? " pfs" : ""));
    InitiatorConfig ic = ClientConfig();
    ic.proposal.ciphers = c.cipher;
    ResponderConfig rc = ServerConfig();
    rc.pfs = c.pfs;
    Exchanged x(ic, rc);
    ASSERT_TRUE(x.initiator.Finished() && x.responder.Finished());
    Link& link = x.link;
    link.ExpectTraffic();

    Session clientSession = x.initiator.Result(), serverSession = x.responder.Result();
    for (bool clientStarts : {true, false, false, true}) {
      Session& starter = clientStarts ? clientSession : serverSession;
      Session& other = clientStarts ? serverSession : clientSession;
      RekeyInitiator rekeyStarter(starter);
      RekeyResponder rekeyOther(other, clientStarts ? &test::ServerKey() : &test::ClientKey());
      Endpoint& s = clientStarts ? link.client : link.server;
      Endpoint& o = clientStarts ? link.server : link.client;
      s.machine = &rekeyStarter;
      o.machine = &rekeyOther;
      link.Run(s, rekeyStarter.Start());
      ASSERT_TRUE(rekeyStarter.Finished()) << s.last.error.reason;
      ASSERT_TRUE(rekeyOther.Finished()) << o.last.error.reason;
      starter.keys = rekeyStarter.NewKeys();
      other.keys = rekeyOther.NewKeys();
      link.ExpectTraffic();
    }
  }
}

// Our responder as the server runs it takes the first entry of the initiator's list among everything the stack
// implements, and the session it sets up carries traffic: a peer offering none of our initiator's choices
// connects too.
TEST(WireLink, ResponderChoosesAnyImplementedAlgorithmAndTheSessionCarriesTraffic) {
  struct Case {
    const char *ciphers, *hmacs, *hashes;  // the initiator's lists
    const char *cipher, *hmac;             // the choice
  };
  const Case cases[] = {
      {"aes-128-cbc", "hmac-sha1", "sha1", "aes-128-cbc", "hmac-sha1"},
      {"aes-128-ctr", "hmac-sha256", "sha256", "aes-128-ctr", "hmac-sha256"},
      {"aes-192-cbc", "hmac-sha1-96", "sha256", "aes-192-cbc", "hmac-sha1-96"},
      {"aes-192-ctr", "hmac-sha256-96", "sha1", "aes-192-ctr", "hmac-sha256-96"},
      {"twofish-256-cbc,aes-192-ctr,aes-256-ctr", "hmac-md5-96,hmac-sha1,hmac-sha256-96", "sha256", "aes-192-ctr",
       "hmac-sha1"},
      {"aes-128-cbc,aes-256-cbc", "hmac-sha256,hmac-sha1-96", "sha256", "aes-128-cbc", "hmac-sha256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ciphers) + " / " + c.hmacs + " / " + c.hashes);
    InitiatorConfig ic = ClientConfig();
    ic.proposal.ciphers = c.ciphers;
    ic.proposal.hmacs = c.hmacs;
    ic.proposal.hashes = c.hashes;
    Exchanged x(ic, ServerConfig());
    ASSERT_TRUE(x.initiator.Finished()) << x.link.client.last.error.reason;
    ASSERT_TRUE(x.responder.Finished()) << x.link.server.last.error.reason;
    for (const Session* side : {&x.initiator.Result(), &x.responder.Result()}) {
      EXPECT_EQ(side->keys.cipher, c.cipher);
      EXPECT_EQ(side->keys.hmac, c.hmac);
    }
    x.link.ExpectTraffic();
  }
}

}  // namespace
}  // namespace silc::ske
