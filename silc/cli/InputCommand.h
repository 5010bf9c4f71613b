// SPDX-License-Identifier: Apache-2.0
// What a line of standard input asks silc-client to do: a line to send on the channel, or one of the commands
// /nick NAME, /msg NICK TEXT, /names and /quit [MESSAGE] (command names in any case). A line that begins with
// "//" is sent without its first "/"; an empty line is not sent.
#pragma once

#include <string>
#include <string_view>

namespace silc::cli {

struct InputCommand {
  enum class Kind {
    Nothing,  // an empty line
    Say,      // text goes on the channel
    Nick,     // name: the nickname to take
    Msg,      // text goes to name in a private message
    Names,    // show the channel's members
    Quit,     // leave; text: the message for the others, possibly empty
    Bad,      // text: what is wrong, and what would be right
  };
  Kind kind = Kind::Nothing;
  std::string name;
  std::string text;
};

InputCommand ParseInputLine(std::string_view line);

}  // namespace silc::cli
