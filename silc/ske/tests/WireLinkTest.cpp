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

TEST(WireLink, TrafficFlowsAfterKeyExchangeAndEveryRekey) {
  struct Case {
    const char* cipher;
    bool pfs;
  };
  for (const Case& c : {Case{"aes-256-ctr", false}, Case{"aes-256-cbc", false}, Case{"aes-256-ctr", true}}) {
    SCOPED_TRACE(std::string(c.cipher) + (c.pfs ? " pfs" : ""));
    InitiatorConfig ic;
    ic.keyPair = &test::ClientKey();
    ic.proposal.ciphers = c.cipher;
    ResponderConfig rc;
    rc.keyPair = &test::ServerKey();
    rc.pfs = c.pfs;
    Initiator initiator(ic);
    Responder responder(rc);
    Link link;
    link.client.machine = &initiator;
    link.server.machine = &responder;
    link.Run(link.client, initiator.Start());
    ASSERT_TRUE(initiator.Finished() && responder.Finished());
    link.ExpectTraffic();

    Session clientSession = initiator.Result(), serverSession = responder.Result();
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

}  // namespace
}  // namespace silc::ske
