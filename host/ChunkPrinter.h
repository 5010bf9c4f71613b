// SPDX-License-Identifier: Apache-2.0
// The receiver kss-host subscribes: prints every chunk it gets and, when asked, sends it back.
#pragma once

#include <cstdio>

#include <kestrova/InterfaceTable.h>

namespace Kestrova::host {

class ChunkPrinter final : public ImplementsInterfaces<ChunkPrinter, KIChunkReceiver> {
 public:
  static constexpr InterfaceTable<ChunkPrinter, 0> kInterfaces{" ## NAME ## [.\\kss-host]", {}};

  // `echoTo`: where to send every chunk back; null to only print.
  ChunkPrinter(std::FILE* out, KIDataTransfer1* echoTo) : out_(out), echoTo_(echoTo) {}

  // Writes "chunk " and the chunk's text as one line.
  bool ReceiveChunk(KIXMLNode1* chunk) override;

  int Received() const { return received_; }

 private:
  std::FILE* out_;
  KIDataTransfer1* echoTo_;
  int received_ = 0;
};

}  // namespace Kestrova::host
