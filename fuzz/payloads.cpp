// SPDX-License-Identifier: Apache-2.0
// Runs every payload decoder over arbitrary bytes; byte 0 picks the decoder.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "silc/wire/ChannelKey.h"
#include "silc/wire/Command.h"
#include "silc/wire/Ids.h"
#include "silc/wire/Mime.h"
#include "silc/wire/Notify.h"
#include "silc/wire/Registration.h"

using namespace silc;
using namespace silc::wire;

namespace {

// Reads every argument view, so a view that points outside the input shows up under the sanitizer.
std::size_t Touch(const ArgumentList& arguments) {
  std::size_t sum = 0;
  for (const Argument& argument : arguments.All())
    for (std::uint8_t b : argument.data) sum += b;
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const ByteView input(data + 1, size - 1);
  volatile std::size_t sink = 0;
  switch (data[0] % 9) {
    case 0:
      if (Result<Id> id = DecodeIdPayload(input)) sink = id->Length();
      break;
    case 1:
      if (Result<std::vector<Id>> ids = DecodeIdPayloadList(input, input.empty() ? 0 : input[0])) sink = ids->size();
      break;
    case 2:
      if (Result<CommandPayload> command = DecodeCommand(input)) sink = Touch(command->arguments);
      break;
    case 3:
      if (Result<NotifyPayload> notify = DecodeNotify(input)) sink = Touch(notify->arguments);
      break;
    case 4:
      if (Result<ChannelKeyPayload> key = DecodeChannelKey(input)) sink = key->cipher.size() + key->key.size();
      break;
    case 5:
      if (Result<NewClientPayload> client = DecodeNewClient(input)) sink = client->nickname.size();
      break;
    case 6:
      if (Result<DisconnectPayload> disconnect = DecodeDisconnect(input)) sink = disconnect->message.size();
      break;
    case 7:
      if (Result<CommandStatus> status = DecodeStatus(input)) sink = status->status;
      break;
    case 8:
      if (Result<MimeEntity> entity = MimeEntity::Decode(input)) {
        const std::vector<MimeField> fields = entity->Fields();
        Bytes again = EncodeMime(fields, entity->Body());
        sink = again.size();
      }
      break;
  }
  (void)sink;
  return 0;
}
