// SPDX-License-Identifier: Apache-2.0
#include "silc/cli/InputCommand.h"

#include <algorithm>
#include <cctype>

#include "silc/cli/Options.h"

namespace silc::cli {
namespace {

using Kind = InputCommand::Kind;

constexpr std::string_view kCommands = "the commands are /nick NAME, /msg NICK TEXT, /names and /quit [MESSAGE]";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next word of rest, taken off its front with the blanks after it.
std::string_view NextWord(std::string_view& rest) {
  const auto end = std::find_if(rest.begin(), rest.end(), IsBlank);
  const std::string_view word(rest.begin(), end);
  rest.remove_prefix(word.size());
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  return word;
}

bool SameCommand(std::string_view given, std::string_view name) {
  return std::ranges::equal(given, name, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

InputCommand Bad(std::string text) { return {Kind::Bad, {}, std::move(text)}; }

}  // namespace

InputCommand ParseInputLine(std::string_view line) {
  if (line.empty()) return {};
  if (!line.starts_with('/')) return {Kind::Say, {}, std::string(line)};
  if (line.starts_with("//")) return {Kind::Say, {}, std::string(line.substr(1))};
  std::string_view rest = line.substr(1);
  const std::string_view command = NextWord(rest);
  if (SameCommand(command, "nick")) {
    const std::string_view name = NextWord(rest);
    if (name.empty() || !rest.empty()) return Bad("usage: /nick NAME");
    if (auto problem = NicknameProblem(name)) return Bad(*problem);
    return {Kind::Nick, std::string(name), {}};
  }
  if (SameCommand(command, "msg")) {
    const std::string_view name = NextWord(rest);
    if (name.empty() || rest.empty()) return Bad("usage: /msg NICK TEXT");
    return {Kind::Msg, std::string(name), std::string(rest)};
  }
  if (SameCommand(command, "names")) {
    if (!rest.empty()) return Bad("usage: /names");
    return {Kind::Names, {}, {}};
  }
  if (SameCommand(command, "quit")) return {Kind::Quit, {}, std::string(rest)};
  return Bad("unknown command /" + std::string(command) + "; " + std::string(kCommands) +
             ", and a line that begins with // is sent without its first /");
}

}  // namespace silc::cli
