#include "DataTransfer_SILC/Output.h"

#include <string>

namespace Kestrova {

void WriteLine(std::FILE* stream, std::initializer_list<std::string_view> parts) {
  std::string line;
  for (std::string_view part : parts) line += part;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

}  // namespace Kestrova
