// SPDX-License-Identifier: Apache-2.0
#include "server/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace silc::server {

bool Log::StandardErrorIsJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (stream == nullptr) return false;
  std::uintmax_t device = 0, inode = 0;
  if (std::sscanf(stream, "%" SCNuMAX ":%" SCNuMAX, &device, &inode) != 2) return false;
  struct stat st {};
  return ::fstat(STDERR_FILENO, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

void Log::Write(Priority priority, std::string_view peer, std::string_view rawText) const {
  // Clients choose some of the text (nicknames, user names, DISCONNECT messages): each event stays one line, so
  // that no client can write a line of its own, or one with a priority of its choice.
  std::string text(rawText);
  for (char& c : text)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) c = '?';
  const int peerSize = static_cast<int>(peer.size()), textSize = static_cast<int>(text.size());
  if (journal_) {
    std::fprintf(stderr, "<%d>%.*s: %.*s\n", static_cast<int>(priority), peerSize, peer.data(), textSize, text.data());
    return;
  }
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  std::tm utc{};
  gmtime_r(&now.tv_sec, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  std::fprintf(stderr, "%s.%03ldZ %.*s: %.*s\n", stamp, now.tv_nsec / 1000000, peerSize, peer.data(), textSize,
               text.data());
}

void Log::ProgramError(std::string_view text) const {
  std::fprintf(stderr, "%ssilc-local-server: %.*s\n", journal_ ? "<3>" : "", static_cast<int>(text.size()),
               text.data());
}

}  // namespace silc::server
