// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/Output.h"

#include <string>

#include "silc/client/TerminalText.h"

namespace Kestrova {

void WriteLine(std::FILE* stream, std::initializer_list<std::string_view> parts) {
  std::string line;
  for (std::string_view part : parts) line += part;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

std::string ShownNickname(std::string_view nickname) {
  return silc::client::MaskControlCharacters(NicknameOrUnknown(nickname));
}

void WriteChatLine(std::string_view tag, std::string_view nickname, std::string_view text) {
  WriteLine(stdout, {tag, "<", ShownNickname(nickname), "> ", silc::client::MaskControlCharacters(text)});
}

}  // namespace Kestrova
