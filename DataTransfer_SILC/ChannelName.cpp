#include "DataTransfer_SILC/ChannelName.h"

#include <unistd.h>

#include <climits>

namespace Kestrova {

std::string DefaultChannelName() {
  char directory[PATH_MAX];
  const char* cwd = getcwd(directory, sizeof directory);
  return std::string("KSS-") + (cwd != nullptr ? cwd : "") + "-main";
}

}  // namespace Kestrova
