// SPDX-License-Identifier: Apache-2.0
// Standard input cut into lines as it arrives: the bytes read are fed in, lines come out without their line end
// ("\n", or "\r\n"). A line longer than the limit comes out in pieces of at most that many bytes, cut between
// UTF-8 characters, so that no line, however long, is held whole and each piece fits one message.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace silc::cli {

class InputLines {
 public:
  struct Piece {
    std::string text;
    bool opensLine;  // false: the rest of the line the previous piece began
  };

  explicit InputLines(std::size_t maxPieceBytes) : max_(maxPieceBytes) {}

  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // The input ended: what is left, without a line end, is its last line.
  void End() { ended_ = true; }
  // The next line or piece, once it is complete.
  std::optional<Piece> Next();
  // The input ended and every line was taken.
  bool Ended() const { return ended_ && buffer_.empty(); }

 private:
  Piece Take(std::size_t length, std::size_t skip, bool lineEnds);

  std::size_t max_;
  std::string buffer_;
  bool ended_ = false;
  bool midLine_ = false;  // the last piece taken did not end its line
};

}  // namespace silc::cli
