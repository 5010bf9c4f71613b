// SPDX-License-Identifier: Apache-2.0
// The command line of the project's programs: GNU-style options, read with getopt_long from one table per
// program. An option is "--name VALUE", "--name=VALUE" or a unique abbreviation of the name, some also "-x";
// operands may stand anywhere, and "--" ends the options. The same table writes the options part of --help, so
// an option is added in one place.
#pragma once

#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kss::cmdline {

// One option of a program, for its settings type S.
template <class S>
struct Option {
  std::string_view name;   // without the leading "--"
  char letter = 0;         // the short form -x; 0: none
  std::string_view value;  // what its value is called in --help ("FILE"); empty: the option takes no value
  std::string_view help;   // its --help text; '\n' starts a further line
  bool S::*flag = nullptr;  // what an option without a value sets
  // What an option with a value does with it: an error message (without the option's name) or nothing.
  std::function<std::optional<std::string>(S&, const std::string&)> apply;
  bool endsParsing = false;  // --help and --version: what follows is not read
};

// How the parser sees an option.
struct Spec {
  std::string_view name;
  char letter;
  bool takesValue;
  bool endsParsing;
};

// One option as given on the command line: its row in the table, and its value ("" for one without).
struct Given {
  std::size_t option;
  std::string value;
};

struct Parsed {
  std::vector<Given> given;           // in command-line order
  std::vector<std::string> operands;  // the other arguments, in order
};

// Reads args (without the program name). The error names the option or argument at fault, e.g.
// "unknown option --bogus", "option --port needs a value".
std::variant<Parsed, std::string> Parse(const std::vector<Spec>& specs, const std::vector<std::string>& args);

// The options part of --help: one entry per option, its text at column 24.
std::string HelpText(const std::vector<std::pair<std::string, std::string_view>>& entries);

// The line a program writes to standard error for a bad command line: the problem, and where to learn more.
std::string UsageErrorLine(std::string_view program, std::string_view message);

// An `apply` that keeps the value as it is, in a std::string or std::optional<std::string> field.
template <class S, class T>
auto TextInto(T S::*field) {
  return [field](S& settings, const std::string& text) -> std::optional<std::string> {
    settings.*field = text;
    return std::nullopt;
  };
}

// An `apply` that reads a whole number from min to max (decimal digits only) into an integer field.
template <class S, class T>
auto NumberInto(T S::*field, unsigned long min, unsigned long max) {
  return [field, min, max](S& settings, const std::string& text) -> std::optional<std::string> {
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min || value > max)
      return "'" + text + "' is not a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    settings.*field = static_cast<T>(value);
    return std::nullopt;
  };
}

template <class S>
std::vector<Spec> SpecsOf(const std::vector<Option<S>>& table) {
  std::vector<Spec> specs;
  for (const Option<S>& o : table) specs.push_back({o.name, o.letter, !o.value.empty(), o.endsParsing});
  return specs;
}

// Sets what one given option says; an error names the option.
template <class S>
std::optional<std::string> Apply(const std::vector<Option<S>>& table, const Given& given, S& settings) {
  const Option<S>& option = table.at(given.option);
  if (option.value.empty()) {
    settings.*(option.flag) = true;
    return std::nullopt;
  }
  if (auto error = option.apply(settings, given.value)) return "--" + std::string(option.name) + ": " + *error;
  return std::nullopt;
}

// Parses args and applies each option in order; the operands, or the first error.
template <class S>
std::variant<std::vector<std::string>, std::string> ParseInto(const std::vector<Option<S>>& table,
                                                              const std::vector<std::string>& args, S& settings) {
  auto parsed = Parse(SpecsOf(table), args);
  if (auto* error = std::get_if<std::string>(&parsed)) return std::move(*error);
  auto& [given, operands] = std::get<Parsed>(parsed);
  for (const Given& g : given) {
    if (auto error = Apply(table, g, settings)) return std::move(*error);
  }
  return std::move(operands);
}

template <class S>
std::string HelpText(const std::vector<Option<S>>& table) {
  std::vector<std::pair<std::string, std::string_view>> entries;
  for (const Option<S>& o : table) {
    std::string left = o.letter != 0 ? std::string{'-', o.letter, ',', ' '} : std::string();
    left += "--" + std::string(o.name);
    if (!o.value.empty()) left += " " + std::string(o.value);
    entries.emplace_back(std::move(left), o.help);
  }
  return HelpText(entries);
}

}  // namespace kss::cmdline
