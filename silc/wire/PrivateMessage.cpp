// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/PrivateMessage.h"

namespace silc::wire {

Result<Bytes> EncodePrivateMessage(std::uint16_t flags, ByteView data, const MessageSigner* signer) {
  if (data.size() > 0xFFFF) return Error{"a private message of " + std::to_string(data.size()) + " bytes is too long"};
  if (signer) flags |= MessageFlag::Signed;
  const std::size_t pad = ChannelMessagePadding(data.size());
  Bytes out;
  ByteWriter writer(out);
  writer.U16(flags).Len16(data).U16(static_cast<std::uint16_t>(pad));
  out.resize(out.size() + pad);  // the session cipher hides the message: the padding need not be random
  if (!signer) return out;
  Result<Bytes> signature = SignMessage(out, *signer);
  if (!signature) return Error{"cannot sign the private message: " + signature.ErrorText()};
  WriteSignedPayload(writer, *signer, *signature);
  return out;
}

Result<PrivateMessage> DecodePrivateMessage(ByteView payload) {
  ByteReader in(payload);
  PrivateMessage message;
  ByteView data, padding;
  if (!in.U16(message.flags) || !in.Len16(data) || !in.Len16(padding))
    return Error{"private message shorter than its lengths say"};
  message.data.assign(data.begin(), data.end());
  if ((message.flags & MessageFlag::Signed) == 0) return message;
  const ByteView plaintext = payload.first(in.Position());
  auto signature = DecodeSignedPayload(in.Rest(), plaintext);
  if (!signature) return signature.TakeError();
  message.signature = std::move(*signature);
  return message;
}

}  // namespace silc::wire
