// SPDX-License-Identifier: Apache-2.0
// A data message from another instance on the channel, as the session gets it: putting fragments together,
// decoding, inflating, parsing, rewriting and delivering it must neither crash, hang nor leak, whatever the bytes.
#include <cstddef>
#include <cstdint>

#include "DataTransfer_SILC/SilcDataTransfer.h"
#include "silc/client/ChannelSession.h"
#include "common/HostExports.h"

extern "C" bool GetFactoriesWithInterface(const Kestrova::KUID*, Kestrova::KIObjectBaseList1*) { return false; }

namespace {

class Receiver final : public Kestrova::KIChunkReceiver {
 public:
  Kestrova::KIObjectBase* QueryInterface(const Kestrova::KUID&) override { return nullptr; }
  void ListInterfaces(Kestrova::KIKUIDList1*) override {}
  const char* GetName() override { return "fuzz"; }
  bool ReceiveChunk(Kestrova::KIXMLNode1* chunk) override { return chunk->Value() != nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Kestrova;
  static Receiver receiver;
  SilcDataTransfer transfer;
  transfer.MakeSession();
  transfer.ownClientId = "7F000001";
  transfer.Subscribe(&receiver, KUID::FromText("{6B535300-0000-4000-8000-000000000001}"));
  silc::client::ClientEntry peer{silc::Bytes(16, 0x7F), "peer"};
  transfer.session->ChannelMessageArrived(peer, SilcDataTransfer::kDataFlag, silc::ByteView(data, size), {});
  return 0;
}
