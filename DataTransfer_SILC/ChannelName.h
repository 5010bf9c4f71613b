// The default channel name, shared by every instance started in the same working directory.
#pragma once

#include <string>

namespace Kestrova {

// "KSS-", the process's working directory, "-main". An unreadable working directory gives "KSS--main".
std::string DefaultChannelName();

}  // namespace Kestrova
