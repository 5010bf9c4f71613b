// SPDX-License-Identifier: Apache-2.0
// The user's names from the system, and the text form of ID data.
#include <pwd.h>
#include <unistd.h>

#include <climits>

#include "silc/client/Client.h"

namespace silc::client {

namespace {

const passwd* CurrentUser() { return getpwuid(getuid()); }

}  // namespace

std::string IdDataText(ByteView id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(id.size() * 2);
  for (std::uint8_t b : id) {
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0x0F]);
  }
  return text;
}

std::string UserName() {
  const passwd* user = CurrentUser();
  if (user != nullptr && user->pw_name != nullptr && *user->pw_name != '\0') return user->pw_name;
  return "silc";
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

std::string RealName() {
  const passwd* user = CurrentUser();
  if (user == nullptr || user->pw_gecos == nullptr) return UserName();
  // The GECOS field holds the full name first, then comma-separated extras (room, telephone).
  std::string_view gecos = user->pw_gecos;
  gecos = gecos.substr(0, gecos.find(','));
  return gecos.empty() ? UserName() : std::string(gecos);
}

}  // namespace silc::client
