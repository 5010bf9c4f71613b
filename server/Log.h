// SPDX-License-Identifier: Apache-2.0
// One line per event on standard error; packet-level lines only when verbose. On a terminal or in a file each
// line starts with a time stamp. When standard error is the systemd journal, which stamps every line itself,
// each line starts with its syslog priority instead ("<3>" for errors ... "<7>" for packet lines).
#pragma once

#include <concepts>
#include <string_view>

namespace silc::server {

class Log {
 public:
  enum class Priority : int { Error = 3, Warning = 4, Info = 6, Debug = 7 };

  // journal: standard error goes to the journal (see StandardErrorIsJournal).
  Log(bool verbose, bool journal) : verbose_(verbose), journal_(journal) {}

  // The journal names the stream it reads in JOURNAL_STREAM ("DEVICE:INODE"); standard error is the journal
  // when that names it.
  static bool StandardErrorIsJournal();

  bool Verbose() const { return verbose_; }
  void SetVerbose(bool verbose) { verbose_ = verbose; }
  void Write(Priority priority, std::string_view peer, std::string_view text) const;
  void Error(std::string_view peer, std::string_view text) const { Write(Priority::Error, peer, text); }
  void Warning(std::string_view peer, std::string_view text) const { Write(Priority::Warning, peer, text); }
  void Info(std::string_view peer, std::string_view text) const { Write(Priority::Info, peer, text); }
  void Packet(std::string_view peer, std::string_view text) const {
    if (verbose_) Write(Priority::Debug, peer, text);
  }
  // A packet line whose text costs something to build, as on the path of every packet: built only when shown.
  template <std::invocable MakeText>
  void Packet(std::string_view peer, MakeText&& makeText) const {
    if (verbose_) Write(Priority::Debug, peer, makeText());
  }
  // A line of the program itself, "silc-local-server: TEXT", as a bad command line or a failed start-up is
  // reported: no time stamp, and in the journal with the error priority.
  void ProgramError(std::string_view text) const;

 private:
  bool verbose_;
  bool journal_;
};

}  // namespace silc::server
