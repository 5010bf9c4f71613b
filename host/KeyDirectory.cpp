// SPDX-License-Identifier: Apache-2.0
#include "host/KeyDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Kestrova::host {

void KeyDirectory::SetDirectory(const char* path) {
  path_ = path != nullptr ? path : "";
  while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
}

std::optional<std::string> DefaultKeyDirectory() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return std::string(home) + "/.kss-host";
}

std::optional<std::string> PreparePrivateDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return "cannot create key directory " + path + ": " + std::strerror(errno);
  }
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return "cannot read key directory " + path + ": " + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return "key directory " + path + " is not a directory";
  if (info.st_uid != geteuid()) return "key directory " + path + " belongs to another user";
  if ((info.st_mode & 077) != 0 && chmod(path.c_str(), info.st_mode & 0700) != 0) {
    return "cannot make key directory " + path + " private: " + std::strerror(errno);
  }
  return std::nullopt;
}

}  // namespace Kestrova::host
