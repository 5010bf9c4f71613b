// SPDX-License-Identifier: Apache-2.0
// One line per event on standard error, with a time stamp; packet-level lines only when verbose.
#pragma once

#include <concepts>
#include <string_view>

namespace silc::server {

class Log {
 public:
  explicit Log(bool verbose) : verbose_(verbose) {}

  bool Verbose() const { return verbose_; }
  void Info(std::string_view peer, std::string_view text) const;
  void Packet(std::string_view peer, std::string_view text) const {
    if (verbose_) Info(peer, text);
  }
  // A packet line whose text costs something to build, as on the path of every packet: built only when shown.
  template <std::invocable MakeText>
  void Packet(std::string_view peer, MakeText&& makeText) const {
    if (verbose_) Info(peer, makeText());
  }

 private:
  bool verbose_;
};

}  // namespace silc::server
